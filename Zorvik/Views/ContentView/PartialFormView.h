#pragma once

#include "Zorvik/Views/ContentView/FormViewObjc.h"

#include <optional>
#include <string>

namespace zorvik {

/// A form frame whose bar comes from a nib of its own, "PartialNavigationBar": it is built as a plain
/// TemplateViewObjc (frame and content nibs, no edit mode, so it never enters editing) and then takes the
/// bar loaded from that nib as its navigationBar outlet, without adding it to the view tree; the subclass
/// places it where it wants it.
///
/// Made in code only: create<T>(Rect::zero(), document) through a subclass with a content nib.
class PartialFormView : public FormViewObjc {
public:
    /// A form for `document`, which is kept as the current document.
    explicit PartialFormView(Document document);

    std::string className() const override { return "PartialFormView"; }

    /// The nib of the bar: "PartialNavigationBar"; none keeps the frame's own bar.
    virtual std::optional<std::string> partialNavBarNib() const;
    /// Makes the first view of partialNavBarNib() the navigationBar outlet, when there is such a nib.
    void useNavigationBarFromNib();

protected:
    /// The TemplateViewObjc construction, then useNavigationBarFromNib().
    void construct() override;

private:
    Document m_document;
};

}
