/*
 * Builds form rows in code for nibs: a teal prompt label on the left, a text field filling the
 * rest of the width, and a one-point grey rule along the bottom. The field's begin-editing event
 * is connected to the named action. root makes the white, screen-wide top-level view that the rows
 * are added to.
 */
#include "Zorvik/Views/Nibs/FormRows.h"

#include "Zorvik/Views/LineView/LineView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace zorvik {

using platform::ui::Rect;

namespace {

// The width of the prompts.
constexpr double kPromptWidth = 120;

}

FormRow FormRow::add(platform::ui::NibBuilder& nib, platform::ui::View& root, double top,
    const std::string& prompt, std::shared_ptr<platform::ui::TextField> field, const std::string& placeholder,
    const std::string& beganEditing)
{
    double width = root.bounds().width();
    FormRow row;
    row.prompt = std::make_shared<platform::ui::Label>();
    row.prompt->setFrame({ kMargin, top, kPromptWidth, kHeight - 1 });
    row.prompt->setFont(platform::ui::Font::named("OpenSans-SemiBold", 14).value());
    row.prompt->setTextColor(platform::ui::Color::fromBytes(0, 188, 203));
    row.prompt->setText(prompt);
    root.addSubview(row.prompt);

    row.field = std::move(field);
    // The field starts where the prompt ends and stops one margin from the right edge. For a
    // 320-point root with a 20-point margin, it is placed at x 140 and is 160 wide.
    row.field->setFrame({ kMargin + kPromptWidth, top, width - 2 * kMargin - kPromptWidth, kHeight - 1 });
    row.field->setFont(platform::ui::Font::named("OpenSans-Light", 16).value());
    row.field->setPlaceholder(placeholder);
    root.addSubview(row.field);
    nib.connectAction(*row.field, platform::ui::ControlEvent::EditingDidBegin, beganEditing);

    // The rule takes the row's last point of height, which is why the prompt and the field are one
    // point shorter than the row.
    row.line = std::make_shared<LineView>(Rect { kMargin, top + kHeight - 1, width - 2 * kMargin, 1 });
    row.line->setBackgroundColor(platform::ui::Color::fromBytes(233, 233, 233));
    root.addSubview(row.line);
    return row;
}

std::shared_ptr<platform::ui::TextField> FormRow::textField()
{
    auto field = std::make_shared<platform::ui::TextField>();
    field->setAutocapitalizationType(platform::ui::AutocapitalizationType::Words);
    return field;
}

std::shared_ptr<platform::ui::View> FormRow::root(platform::ui::NibBuilder& nib, double height)
{
    auto root = std::make_shared<platform::ui::View>(
        Rect { 0, 0, platform::ui::Screen::main().bounds().width(), height });
    root->setBackgroundColor(platform::ui::Color::white());
    // The view is returned as registered with the nib as its top-level object.
    return nib.topLevel(root);
}

}
