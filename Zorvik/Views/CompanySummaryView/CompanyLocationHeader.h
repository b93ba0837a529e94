#pragma once

#include "Zorvik/Views/XibViews/XibViewObjcmb.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

namespace platform::ui {
class Label;
}

namespace zorvik {

/// A header of a company's name over its location, laid out by the nib "CompanyLocationHeader". What its
/// labels show comes from the nib; the company it stands for is never given, so company() stays null.
class CompanyLocationHeader : public XibViewObjcmb {
public:
    /// An empty header; make one with create<CompanyLocationHeader>() or place it in a nib.
    CompanyLocationHeader();

    std::string className() const override { return "CompanyLocationHeader"; }

    std::shared_ptr<platform::ui::Label> nameLabel() const { return m_nameLabel.lock(); }
    std::shared_ptr<platform::ui::Label> locationLabel() const { return m_locationLabel.lock(); }
    const platform::foundation::DictionaryRef& company() const { return m_company; }

private:
    std::weak_ptr<platform::ui::Label> m_nameLabel;
    std::weak_ptr<platform::ui::Label> m_locationLabel;
    platform::foundation::DictionaryRef m_company;
};

}
