/*
 * Lays out added views in a column by overriding addSubview, which keeps a running y position and
 * resizes the page after each view. Titles and labels take the same route. The order of the calls
 * is therefore the order down the page.
 */
#include "SonorixUI/Playgrounds/SXPlaygroundView.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

void SXPlaygroundView::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(SXStylist::sharedInstance()->bgColor());
    setup();
}

std::shared_ptr<UILabel> SXPlaygroundView::label(const std::string &text, std::shared_ptr<const UIFont> font)
{
    // On a page 500 wide this gives 440, which with the left margin of 30 set in addSubview leaves
    // 30 on the right too.
    auto made = UIView::make<UILabel>(CGRect::make(0, 0, bounds().width() - 60, elementHeight()));
    made->text = text;
    made->textColor = SXStylist::sharedInstance()->fontColor();
    made->font = std::move(font);
    return made;
}

std::shared_ptr<UILabel> SXPlaygroundView::addTitle(const std::string &text)
{
    auto title = label(text, UIFont::boldSystemFont(24));
    title->textAlignment = NSTextAlignment::center;
    addSubview(title);
    return title;
}

std::shared_ptr<UILabel> SXPlaygroundView::addLabel(const std::string &text)
{
    auto plain = label(text, UIFont::boldSystemFont(20));
    addSubview(plain);
    return plain;
}

void SXPlaygroundView::addSubview(const std::shared_ptr<UIView> &view)
{
    if (!view) {
        SXLog({"Unable to create view in addSubview"});
        return;
    }
    CGRect f = view->frame();
    f.origin.y = yPosition();
    if (f.origin.x < 30) {
        f.origin.x = 30;
    }
    view->setFrame(f);
    UIView::addSubview(view);
    // With the defaults, a first label 30 high sits at y 25 and moves the next to 25 + 30 + 25 =
    // 80; any fraction of the height is dropped.
    setYPosition(yPosition() + static_cast<int>(view->frame().height()) + spacing());
    // The height becomes the next free y, so a page 1000 high shrinks to 80 after that first
    // label.
    CGRect own = frame();
    own.size.height = yPosition();
    setFrame(own);
}
