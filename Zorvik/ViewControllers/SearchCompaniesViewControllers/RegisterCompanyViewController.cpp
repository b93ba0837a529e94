/*
 * Drives the sign-up company search. loadView builds a datasource and empty-results view from the
 * controller's colour scheme, wraps them in an editable search view, and wires that view back to
 * this controller. The search view then calls searchItemSelected or navigateBack.
 * searchItemSelected tells a typed name apart from a register hit by the item's variant, checks
 * hits against the company register, and pushes the matching account screen with a fresh
 * credentials record. forgetPin should only run once those records have been handed on, because
 * credentials() reads m_pin each time it is called.
 */
#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/RegisterCompanyViewController.h"

#include "Zorvik/Controllers/CompanySummaryControllers/CompanySearchViewTableDatasource.h"
#include "Zorvik/Models/ReusableTimerObjc.h"
#include "Zorvik/ViewControllers/CompanySummaryViewControllers/ConfirmBusinessViewController.h"
#include "Zorvik/Views/SearchView/EditableSearchView.h"
#include "Zorvik/Views/SearchView/EmptySearchResultsView.h"
#include "Zorvik/Views/SearchView/SearchViewColourScheme.h"
#include "ZorvikAPI/models/Business.h"
#include "ZorvikAPI/repositories/CompaniesHouse.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/NavigationController.h"

#include <utility>

#include <algorithm>

namespace zorvik {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;

RegisterCompanyViewController::RegisterCompanyViewController(std::string username, std::string pin)
    : m_username(std::move(username))
    , m_pin(std::move(pin))
    , m_colourScheme(SearchView::companySearchDarkColourScheme())
{
}

void RegisterCompanyViewController::loadView()
{
    // The bar's theme is white with the named back-button image.
    auto theme = EditableSearchView::barTheme(platform::ui::Color::white(), "BtnLessThanWhite");

    auto emptyView = EmptySearchResultsView::make(*m_colourScheme->emptyViewColourScheme(), kEmptyText);
    auto datasource = std::make_shared<CompanySearchViewTableDatasource>(m_colourScheme, emptyView);
    m_searchView = EditableSearchView::make(
        datasource, m_colourScheme, theme, kPrompt, std::make_shared<ReusableTimerObjc>());
    // Gives the search view a typed pointer to this controller, through which it reports picks and
    // back presses.
    m_searchView->setController(std::static_pointer_cast<RegisterCompanyViewController>(shared_from_this()));
    m_searchView->setTitle(kTitle);
    setView(m_searchView);
}

void RegisterCompanyViewController::viewDidLoad()
{
    SearchViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
}

platform::ui::StatusBarStyle RegisterCompanyViewController::preferredStatusBarStyle() const
{
    return platform::ui::StatusBarStyle::LightContent;
}

std::shared_ptr<SearchViewProtocol> RegisterCompanyViewController::searchView() const
{
    return m_searchView;
}

DictionaryRef RegisterCompanyViewController::credentials() const
{
    // Built anew on every call from the current members, so a call after forgetPin() carries an
    // empty password.
    return Dictionary::make({ { "email", m_username }, { "password", m_pin } });
}

void RegisterCompanyViewController::forgetPin()
{
    // Overwrites the PIN's characters in place before clearing, since clear() alone only resets
    // the length and leaves the old bytes in the buffer.
    std::fill(m_pin.begin(), m_pin.end(), '\0');
    m_pin.clear();
}

void RegisterCompanyViewController::searchItemSelected(const SearchItem& item)
{
    // Keeps this controller alive until the push below has finished.
    auto self = shared_from_this();
    std::shared_ptr<SignupWithCompanyViewController> next;
    // A plain string is a name the user typed, so the next screen gets a new business record of
    // that name.
    if (auto name = std::get_if<std::string>(&item)) {
        next = std::make_shared<ConfirmBusinessViewController>(
            credentials(), api::Business::withName(*name).record());
    } else if (auto hit = std::get_if<DictionaryRef>(&item); hit && *hit) {
        // Only businesses found in the company register go straight to sign-up with the hit; the
        // rest are confirmed first.
        if (api::CompaniesHouse::isBusinessRegisteredWithCompaniesHouse(api::Business(*hit)))
            next = std::make_shared<SignupWithCompanyViewController>(credentials(), *hit);
        else
            next = std::make_shared<ConfirmBusinessViewController>(credentials(), *hit);
    }
    auto navigation = navigationController();
    // Does nothing if no screen was chosen or this controller is not on a navigation stack.
    if (next && navigation)
        navigation->pushViewController(next, true);
}

void RegisterCompanyViewController::navigateBack()
{
    // Kept alive until the pop has finished; without a navigation controller the call does
    // nothing.
    auto self = shared_from_this();
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

}
