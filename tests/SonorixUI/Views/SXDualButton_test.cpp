/*
 * Confirms that a dual button made from a frame or decoded from a coder keeps its frame, and that
 * the framed one has no background colour and records no drawing calls.
 */
#include "../Controls/KitTestSupport.hpp"

#include "SonorixUI/Views/SXDualButton.hpp"

TEST(SXDualButton, APlainViewOnBothPaths)
{
    KitScreen s;
    auto framed = s.show(UIView::make<SXDualButton>(CGRect::make(10, 10, 80, 40)));
    auto decoded = UIView::decode<SXDualButton>(NSCoder{CGRect::make(0, 0, 80, 40), {}});
    EXPECT_EQ(framed->frame(), CGRect::make(10, 10, 80, 40));
    EXPECT_EQ(decoded->frame(), CGRect::make(0, 0, 80, 40));
    EXPECT_TRUE(decoded->wasDecoded());
    EXPECT_TRUE(recordDrawing(*framed).empty()) << "it draws nothing";
    EXPECT_FALSE(framed->backgroundColor());
    writeSnapshot(*framed, "dual-button");
}
