/*
 * Checks that a BackendState kept in a file through keepIn carries on after being closed and
 * reopened. A fixture gives each test its own temporary folder and a helper that logs the fixed
 * account in and returns its Path. One test builds a freelancer, business, bank account, invoice
 * and photo in a first state, then checks from later states on the same file that data, tokens,
 * taken references and a deletion carry over. Others check that a ready account is kept, that
 * keepIn throws for a file that is no database or a missing folder, and that the file and its -wal
 * and -shm companions stay readable by their owner only.
 */
#include "testing/backend/BackendState.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing {
namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;

Value json(const char* text)
{
    return platform::foundation::parseJson(text).value;
}

/// A back-end state kept in a file of a temporary folder, and the same file opened by a second state, as a
/// back-end started again on it would.
class BackendStateFileTest : public ::testing::Test {
protected:
    // Each test gets its own folder, so every state file starts absent.
    std::filesystem::path file() const { return m_folder.path() / "state.sqlite"; }

    // The freelancer's path on `state` after a log-in with `password`.
    static BackendState::Path loggedIn(BackendState& state, const char* password)
    {
        // A failed EXPECT records the failure but lets the test go on, and an answer that is not a
        // dictionary gives an empty Path. The answer's id is the token and its userId the
        // freelancer; the business and resource ids are left unset for the caller to fill.
        auto login
            = state.logIn(Dictionary::make({ { "email", "ann@zorvik.test" }, { "password", password } }));
        EXPECT_EQ(login.status, 200);
        auto answer = login.json.dictionary();
        if (!answer)
            return {};
        return { answer->get("id").stringValue(), answer->get("userId").integerValue(), std::nullopt,
            std::nullopt };
    }

    ::testing::TemporaryDirectory m_folder;
};

TEST_F(BackendStateFileTest, AStateOnTheSameFileCarriesOnWhereTheLastOneStopped)
{
    // These are declared outside the block so they outlive the first state, which is destroyed at
    // the closing brace before the second one opens the file.
    BackendState::Path path;
    std::int64_t invoiceId = 0;
    {
        BackendState first;
        first.keepIn(file());
        ASSERT_EQ(
            first.createFreelancer(json(R"({"email": "ann@zorvik.test", "password": "2468"})")).status, 200);
        path = loggedIn(first, "2468");
        auto business = first.createBusiness(path, json(R"({"name": "Ann's Studio"})"));
        ASSERT_EQ(business.status, 200);
        path.businessId = business.json.dictionary()->get("id").integerValue();
        ASSERT_EQ(first.updateBusiness(path, json(R"({"postCode": "N1 9GU"})")).status, 200);
        ASSERT_EQ(
            first.createChild(BackendState::Child::BankAccount, path, json(R"({"sortCode": "12-34-56"})"))
                .status,
            200);
        auto invoice = first.createInvoice(path, json(R"({"reference": "ANN-001", "amount": 45000})"));
        ASSERT_EQ(invoice.status, 200);
        invoiceId = invoice.json.dictionary()->get("id").integerValue();
        path.resourceId = invoiceId;
        ASSERT_EQ(first.updateInvoice(path, json(R"({"folders": [{"name": "done"}]})")).status, 200);
        ASSERT_EQ(first.storePhoto("logo.png", "PNG bytes", "image/png").status, 200);
    }

    BackendState second;
    second.keepIn(file());
    // The e-mail is looked up in different letter case, so the stored account must match
    // regardless of case.
    EXPECT_TRUE(second.knowsEmail("ANN@zorvik.test"));
    EXPECT_EQ(second.freelancer(path).status, 200) << "the token handed out before still holds";
    EXPECT_EQ(second.logIn(json(R"({"email": "ann@zorvik.test", "password": "1357"})")).status, 401);
    auto business = second.business(path);
    ASSERT_EQ(business.status, 200);
    EXPECT_EQ(business.json.dictionary()->get("name").stringValue(), "Ann's Studio");
    EXPECT_EQ(business.json.dictionary()->get("postCode").stringValue(), "N1 9GU");
    auto businessPath = path;
    // Child records hang off the business, so the invoice id is dropped from the path.
    businessPath.resourceId.reset();
    auto bank = second.child(BackendState::Child::BankAccount, businessPath);
    ASSERT_EQ(bank.status, 200);
    EXPECT_EQ(bank.json.dictionary()->get("sortCode").stringValue(), "12-34-56");
    // Only the bank account was made, so the VAT registration must still be missing.
    EXPECT_EQ(second.child(BackendState::Child::VATRegistration, businessPath).status, 404);
    auto invoice = second.invoice(path);
    ASSERT_EQ(invoice.status, 200);
    auto folders = invoice.json.dictionary()->get("folders").array();
    ASSERT_TRUE(folders && folders->size() == 1);
    EXPECT_EQ(folders->at(0).dictionary()->get("name").stringValue(), "done");
    EXPECT_EQ(second.createInvoice(path, json(R"({"reference": "ANN-001"})")).status, 422)
        << "the reference is still taken";
    auto next = second.createInvoice(path, json(R"({"reference": "ANN-002"})"));
    ASSERT_EQ(next.status, 200);
    EXPECT_GT(next.json.dictionary()->get("id").integerValue(), invoiceId) << "identifiers are not reused";
    auto photo = second.photo("logo.png");
    EXPECT_EQ(photo.status, 200);
    EXPECT_EQ(photo.raw, "PNG bytes");
    EXPECT_EQ(photo.contentType, "image/png");

    ASSERT_EQ(second.deleteInvoice(path).status, 200);
    BackendState third;
    third.keepIn(file());
    EXPECT_EQ(third.invoice(path).status, 404) << "the deletion was kept too";
    EXPECT_EQ(third.invoices()->size(), 2u);
}

TEST_F(BackendStateFileTest, AReadyAccountIsKeptAndAFileThatIsNoDatabaseIsRefused)
{
    {
        BackendState first;
        first.keepIn(file());
        // The account is made with a business dictionary. Once the file is reopened it must log in
        // and have both a business and a VAT registration, and adding the same account again must
        // return false.
        ASSERT_TRUE(first.addAccount("ann@zorvik.test", "2468", Dictionary::make({ { "name", "Demo" } })));
    }
    BackendState second;
    second.keepIn(file());
    auto path = loggedIn(second, "2468");
    EXPECT_EQ(second.business(path).status, 200);
    EXPECT_EQ(second.child(BackendState::Child::VATRegistration, path).status, 200);
    EXPECT_FALSE(second.addAccount("ann@zorvik.test", "2468", Dictionary::make({ { "name", "Demo" } })));

    auto notADatabase = m_folder.path() / "notes.txt";
    // A plain text file in place of the database must make keepIn throw runtime_error, as must a
    // path whose folder does not exist.
    std::ofstream(notADatabase) << "these are notes, not a back-end's state, and there are enough of them\n";
    BackendState third;
    EXPECT_THROW(third.keepIn(notADatabase), std::runtime_error);
    EXPECT_THROW(third.keepIn(m_folder.path() / "no" / "such" / "folder.sqlite"), std::runtime_error);
}

// Under umask 022, new files would be group- and world-readable, so owner-only permissions at
// creation come from the state itself. After the file is widened by hand, reopening and writing
// must narrow the file and its companions back to owner read and write.
TEST_F(BackendStateFileTest, OnlyItsOwnerMayReadTheFileAndItsLogsAlsoWhenAnEarlierRunLeftItOpenToAll)
{
    namespace fs = std::filesystem;
    // -wal and -shm are checked only when they exist; the non-empty check in expectOwnerOnly
    // ensures at least one file was found.
    auto companions = [this] {
        std::vector<fs::path> found;
        for (const char* suffix : { "", "-wal", "-shm" }) {
            fs::path path = file().string() + suffix;
            if (fs::exists(path))
                found.push_back(path);
        }
        return found;
    };
    auto expectOwnerOnly = [&](const char* when) {
        auto paths = companions();
        EXPECT_FALSE(paths.empty());
        for (const auto& path : paths)
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
                << path << " " << when;
    };

    ::mode_t before = ::umask(022);
    {
        BackendState first;
        first.keepIn(file());
        ASSERT_EQ(
            first.createFreelancer(json(R"({"email": "ann@zorvik.test", "password": "2468"})")).status, 200);
        expectOwnerOnly("when made");
    }
    fs::permissions(file(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    {
        BackendState again;
        again.keepIn(file());
        loggedIn(again, "2468");
        expectOwnerOnly("when written again");
    }
    ::umask(before);
}

}
}
