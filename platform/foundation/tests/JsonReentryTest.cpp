#include "platform/foundation/Json.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace platform::foundation;

namespace {

// A read on the thread that runs in the middle of another read: the text of the outer read runs onto a page
// that cannot be read yet, and the fault's handler, on the reading thread, reads a JSON text of its own
// before it opens the page and lets the outer read go on.
struct MidReadScene {
    char* guardedPage { nullptr };
    std::size_t pageSize { 0 };
    const char* innerText { nullptr };
    JsonResult innerResult;
    int innerReads { 0 };
    struct sigaction previous { };
};

MidReadScene* midReadScene = nullptr;

void readInsideTheFault(int signal, siginfo_t* info, void* context)
{
    auto* scene = midReadScene;
    auto* address = static_cast<char*>(info->si_addr);
    if (!scene || address < scene->guardedPage || address >= scene->guardedPage + scene->pageSize) {
        // Not ours: the handler that was there before takes it when the access faults again.
        sigaction(SIGSEGV, &scene->previous, nullptr);
        return;
    }
    static_cast<void>(signal);
    static_cast<void>(context);
    ++scene->innerReads;
    scene->innerResult = parseJson(scene->innerText);
    mprotect(scene->guardedPage, scene->pageSize, PROT_READ | PROT_WRITE);
}

// `count` records, written in one text.
std::string recordsText(int count)
{
    std::string text = "{\"records\":[";
    for (int index = 0; index < count; ++index) {
        if (index)
            text += ',';
        text += "{\"id\":" + std::to_string(index) + ",\"name\":\"Record " + std::to_string(index)
            + "\",\"lines\":[1,2.5,true,\"x\"]}";
    }
    return text + "],\"count\":" + std::to_string(count) + "}";
}

TEST(JsonReentry, AReadBegunInsideAnotherReadOnTheThreadReadsApartFromIt)
{
    const std::string outer = recordsText(200);
    const char* inner = "{\"inner\":[{\"a\":1},{\"b\":[\"two\",3]}],\"c\":\"four\"}";
    auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto pages = (outer.size() + pageSize - 1) / pageSize + 1;
    ASSERT_GE(pages, 3u) << "the outer text must run over a page boundary with containers open";
    void* mapping
        = mmap(nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* memory = static_cast<char*>(mapping);
    std::memcpy(memory, outer.data(), outer.size());

    MidReadScene scene;
    scene.guardedPage = memory + pageSize;
    scene.pageSize = pageSize;
    scene.innerText = inner;
    ASSERT_EQ(mprotect(scene.guardedPage, pageSize, PROT_NONE), 0);
    struct sigaction handler { };
    handler.sa_sigaction = readInsideTheFault;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    midReadScene = &scene;
    ASSERT_EQ(sigaction(SIGSEGV, &handler, &scene.previous), 0);

    JsonResult outerResult = parseJson(std::string_view(memory, outer.size()));

    sigaction(SIGSEGV, &scene.previous, nullptr);
    midReadScene = nullptr;
    munmap(mapping, pages * pageSize);

    EXPECT_EQ(scene.innerReads, 1);
    ASSERT_TRUE(outerResult.ok()) << outerResult.error;
    ASSERT_TRUE(scene.innerResult.ok()) << scene.innerResult.error;
    EXPECT_EQ(toJson(scene.innerResult.value), R"({"c":"four","inner":[{"a":1},{"b":["two",3]}]})");
    ASSERT_TRUE(outerResult.value.dictionary()) << toJson(outerResult.value);
    auto records = outerResult.value.dictionary()->get("records").array();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 200u);
    EXPECT_EQ(toJson(records->at(199)), R"({"id":199,"lines":[1,2.5,true,"x"],"name":"Record 199"})");
    // The same text read with no read under way, by the thread's kept reader, which the nested read left
    // whole.
    EXPECT_TRUE(outerResult.value == parseJson(outer).value);
}

}
