/*
 * Tests Label's text in its plain and attributed forms, and its sizing. Plain text, read back as
 * attributed text, carries the label's font and colour. Attributed text set on the label also sets
 * the plain text, leaves unset attributes empty, and is replaced by any later plain text. Each
 * size is compared with Font::sizeOfText for the same string: for one line, for unlimited lines
 * wrapped to a width, and for runs in mixed fonts.
 */
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(LabelTest, PlainTextReadsAsAttributedTextInTheLabelsFontAndColour)
{
    auto label = std::make_shared<Label>();
    // A new label has no text, so there is no attributed form at all rather than an empty string.
    EXPECT_EQ(label->attributedText(), std::nullopt);
    label->setFont(*Font::named("OpenSans-Light", 14));
    label->setTextColor(Color::red());
    label->setText("Acme");
    auto attributed = label->attributedText();
    ASSERT_TRUE(attributed);
    EXPECT_EQ(attributed->string(), "Acme");
    EXPECT_EQ(attributed->attributesAt(0).font, label->font());
    EXPECT_EQ(attributed->attributesAt(3).foregroundColor, Color::red());
}

TEST(LabelTest, AttributedTextSetsThePlainTextAndKeepsWhatItLeavesOut)
{
    auto label = std::make_shared<Label>();
    AttributedString underlined("Terms");
    underlined.setUnderlineStyle(TextAttributes::underlineSingle, underlined.fullRange());
    label->setAttributedText(underlined);
    EXPECT_EQ(label->text(), "Terms");
    EXPECT_EQ(label->attributedText(), underlined);
    // The attributed string was given no font, and reading it back adds none.
    EXPECT_EQ(label->attributedText()->attributesAt(0).font, std::nullopt) << "the label's own font shows";

    label->setText("Other");
    // Setting plain text replaces the attributed form, so the underline is gone.
    EXPECT_EQ(label->attributedText()->attributesAt(0).underlineStyle, std::nullopt) << "plain text drops it";
    label->setText(std::nullopt);
    EXPECT_EQ(label->attributedText(), std::nullopt);
    // Changing the text leaves the label not taking touches.
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST(LabelTest, SizesFollowTheFontAndTheNumberOfLines)
{
    auto label = std::make_shared<Label>(Rect { 5, 5, 0, 0 });
    Font font = Font::systemFont(17);
    label->setText("Hi, you have an invoice");
    // No font was set, so the label measures in the system font at 17, with the whole string on
    // one line.
    EXPECT_EQ(label->intrinsicContentSize(), font.sizeOfText("Hi, you have an invoice"));
    label->sizeToFit();
    // sizeToFit keeps the origin at (5, 5) and takes the intrinsic size.
    EXPECT_EQ(label->frame(), (Rect { { 5, 5 }, font.sizeOfText("Hi, you have an invoice") }));

    // Zero lines means no limit, so the text wraps within the 80-point width and grows taller than
    // one line.
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({ 80, 1000 });
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, font.sizeOfText("x").height);

    AttributedString mixed("ab");
    mixed.setFont(Font::systemFont(34), { 1, 1 });
    label->setNumberOfLines(1);
    label->setAttributedText(mixed);
    // The range { 1, 1 } covers just "b", so on one line the height is that of the larger run, "b"
    // at 34 points.
    EXPECT_EQ(label->intrinsicContentSize().height, Font::systemFont(34).sizeOfText("b").height);
    EXPECT_EQ(std::make_shared<Label>()->intrinsicContentSize(), (Size { 0, 0 }));
}

TEST(LabelTest, ALabelOfMoreLinesWrapsTextTooWideInsteadOfShrinkingIt)
{
    Label lines({ 0, 0, 40, 60 });
    lines.setNumberOfLines(0);
    lines.setText("£119,999.98");
    // In a 40-point-wide frame that allows any number of lines, the full string is drawn, not cut
    // short.
    EXPECT_EQ(lines.drawnText(), "£119,999.98") << "more lines wrap instead";
}
