/*
 * Builds a form without an edit mode, taking its navigation bar from a named nib and showing its
 * document once constructed.
 */
#include "Zorvik/Views/ContentView/PartialFormView.h"

#include "Zorvik/Views/NavigationBar/NavigationBar.h"

#include <utility>

namespace zorvik {

PartialFormView::PartialFormView(Document document)
    : FormViewObjc(Document())
    , m_document(std::move(document))
{
}

std::optional<std::string> PartialFormView::partialNavBarNib() const
{
    return "PartialNavigationBar";
}

void PartialFormView::useNavigationBarFromNib()
{
    auto name = partialNavBarNib();
    if (!name)
        return;
    // dynamic_pointer_cast yields null when the nib's first view is not a NavigationBar.
    setNavigationBar(std::dynamic_pointer_cast<NavigationBar>(loadNib(*name)));
}

void PartialFormView::construct()
{
    TemplateViewObjc::construct();
    useNavigationBarFromNib();
    setCurrentDocument(std::exchange(m_document, Document()));
}

}
