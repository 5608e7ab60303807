/*
 * Runs table views, their cells and text fields against small data sources and delegates that
 * write each call to a journal. A reload asks the data source for its rows, gets cells by
 * dequeuing a registered prototype, and reports each displayed row to the delegate. The tests then
 * select, tap, move, delete or reload, and compare the journal and the cells with what is
 * expected. Because reloads write to the journal too, tests clear it before the steps they want to
 * observe. Prototypes have to be registered before the first reload.
 */
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

namespace {
// Counts the wake-up calls, so a test can tell a cell decoded and woken once from one never woken
// or woken twice.
class AwakeCell : public UITableViewCell {
  public:
    int awakenings = 0;
    void awakeFromNib() override { ++awakenings; }
};

// Rows named by a list; notes what the table asks and tells.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    // Its length is the row count; the names themselves are never put into a cell, so tests resize
    // the table by assigning a new list and reloading.
    std::vector<std::string> names{"a", "b", "c"};
    std::vector<std::string> journal;
    // Tests switch this and the next flag in mid-run, to see whether the table asks before it
    // offers or commits an edit.
    bool movable = true;
    bool editable = true;
    int numberOfRows(UITableView &, int) override { return int(names.size()); }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView &t, const IndexPath &) override { return t.dequeueReusableCell("Row"); }
    bool canMoveRow(UITableView &, const IndexPath &) override { return movable; }
    bool canEditRow(UITableView &, const IndexPath &) override { return editable; }
    void moveRow(UITableView &, const IndexPath &from, const IndexPath &to) override
    {
        // Only notes the move and leaves the names in place, so the row count stays the same
        // afterwards; the delete hook below does likewise.
        journal.push_back("move " + std::to_string(from.row) + " " + std::to_string(to.row));
    }
    void commitEditingStyle(UITableView &, UITableViewCellEditingStyle, const IndexPath &p) override
    {
        journal.push_back("delete " + std::to_string(p.row));
    }
    void didSelectRow(UITableView &, const IndexPath &p) override { journal.push_back("select " + std::to_string(p.row)); }
    void willDisplay(UITableView &, UITableViewCell &, const IndexPath &p) override
    {
        journal.push_back("display " + std::to_string(p.row));
    }
};

// A table of three rows, loaded and ready. Both members are built before the constructor body
// runs, and the body ends with the reload, so the journal already holds three display lines when a
// test begins.
struct Table {
    std::shared_ptr<UITableView> table = UIView::make<UITableView>(CGRect::make(0, 0, 300, 400));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    Table()
    {
        // The decoded frame is 44 high, which is where the second row's top of 44 comes from.
        table->registerPrototype("Row", [] { return UIView::decode<AwakeCell>(NSCoder{CGRect::make(0, 0, 300, 44), {}}); });
        table->dataSource = rows;
        table->delegate = rows;
        table->reloadData();
    }
};

// Looks for a direct subview whose description contains "Reorder" and which itself holds an image
// view. It goes no deeper than these two levels, so it depends on how the cell nests its control.
bool hasReorderControl(const UIView &cell)
{
    for (const auto &v : cell.subviews()) {
        if (v->description().find("Reorder") != std::string::npos) {
            for (const auto &inner : v->subviews()) {
                if (std::dynamic_pointer_cast<UIImageView>(inner)) {
                    return true;
                }
            }
        }
    }
    return false;
}
} // namespace

TEST(UITableView, PrototypesAreDecodedAndWokenUnknownOnesAreNull)
{
    Table t;
    EXPECT_EQ(t.table->dequeueReusableCell("Nothing"), nullptr);
    auto cell = std::dynamic_pointer_cast<AwakeCell>(t.table->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    // One call shows that a cell is woken when decoded and not again when it is displayed or
    // looked up.
    EXPECT_EQ(cell->awakenings, 1);
    EXPECT_EQ(cell->reuseIdentifier(), "Row");
    EXPECT_EQ(t.rows->journal, (std::vector<std::string>{"display 0", "display 1", "display 2"}));
    EXPECT_EQ(t.table->cellForRow({0, 1})->frame().minY(), 44);
    // With three rows, row 3 is the first past the end; it gives null.
    EXPECT_EQ(t.table->cellForRow({0, 3}), nullptr);
}

TEST(UITableView, SelectionIsKeptWhileItsRowExistsAndSelectingTellsNoDelegate)
{
    Table t;
    t.rows->journal.clear();
    // Selecting from code marks the cell and records the scroll position, but the journal stays
    // empty, unlike with tapRow below.
    t.table->selectRow(IndexPath{0, 2}, false, UITableViewScrollPosition::middle);
    EXPECT_TRUE(t.rows->journal.empty());
    EXPECT_TRUE(t.table->cellForRow({0, 2})->isSelected());
    EXPECT_EQ(t.table->lastScrollPosition(), UITableViewScrollPosition::middle);
    t.table->reloadData();
    EXPECT_EQ(t.table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(t.table->cellForRow({0, 2})->isSelected());
    // Shrinks the list so that the selected row 2 no longer exists; the reload then has to drop
    // the selection.
    t.rows->names = {"a"};
    t.table->reloadData();
    EXPECT_FALSE(t.table->indexPathForSelectedRow());
    t.rows->names = {"a", "b"};
    t.table->reloadData();
    t.rows->journal.clear();
    // Taps do reach the delegate, and the second one takes the selection away from row 1.
    t.table->tapRow({0, 1});
    t.table->tapRow({0, 0});
    EXPECT_EQ(t.rows->journal, (std::vector<std::string>{"select 1", "select 0"}));
    EXPECT_FALSE(t.table->cellForRow({0, 1})->isSelected());
}

TEST(UITableView, EditingShowsReorderControlsAndHooksReachTheDataSource)
{
    Table t;
    t.table->setEditing(true, false);
    EXPECT_TRUE(hasReorderControl(*t.table->cellForRow({0, 0})));
    // Held to show that the move carries this very cell to row 2 instead of making a new one
    // there.
    auto first = t.table->cellForRow({0, 0});
    t.rows->journal.clear();
    t.table->moveRow({0, 0}, {0, 2});
    EXPECT_EQ(t.table->cellForRow({0, 2}), first);
    t.table->commitDelete({0, 1});
    // From here the data source refuses edits, so the second delete must not reach it: the journal
    // holds one delete, not two.
    t.rows->editable = false;
    t.table->commitDelete({0, 1});
    EXPECT_EQ(t.rows->journal, (std::vector<std::string>{"move 0 2", "delete 1"}));
    t.table->setEditing(false, false);
    EXPECT_FALSE(hasReorderControl(*t.table->cellForRow({0, 0})));
    t.rows->movable = false;
    // Editing is on, but the rows may not be moved, so the control has to stay away.
    t.table->setEditing(true, false);
    EXPECT_FALSE(hasReorderControl(*t.table->cellForRow({0, 0})));
}

// A table is a scroll view: rows past its bottom are scrolled out of sight, not drawn over
// what lies below it.
TEST(UITableView, RowsBeyondItsBoundsAreNotDrawnOutsideIt)
{
    // Has no background and reaches 100 points below the table, so a pixel there stays fully
    // transparent unless a row spills over it.
    auto root = UIView::make(CGRect::make(0, 0, 100, 200));
    auto table = UIView::make<UITableView>(CGRect::make(0, 0, 100, 100));
    root->addSubview(table);
    auto rows = std::make_shared<Rows>();
    rows->names = {"a", "b", "c", "d"};
    table->registerPrototype("Row", [] {
        auto cell = UIView::decode<UITableViewCell>(NSCoder{CGRect::make(0, 0, 100, 44), {}});
        cell->setBackgroundColor(UIColor::red());
        return cell;
    });
    table->dataSource = rows;
    table->delegate = rows;
    table->reloadData();
    // Rows are 44 high, so the fourth spans 132 to 176, and the probe at y = 150 would be red if
    // the table did not clip.
    ASSERT_EQ(table->cellForRow({0, 3})->frame().minY(), 132) << "the last row lies below the table";
    auto image = root->snapshot(1);
    EXPECT_EQ(image->pixel(50, 50).a, 255) << "a row inside";
    EXPECT_EQ(image->pixel(50, 150).a, 0) << "nothing below the table";
}

// One content view has a background and the other has none, because deselecting must restore the
// first without giving the second a colour it never had.
TEST(UITableViewCell, SelectionClearsTheContentsBackgroundsAndGivesThemBack)
{
    auto cell = UIView::make<UITableViewCell>(CGRect::make(0, 0, 300, 44));
    auto label = UIView::make<UILabel>(CGRect::make(0, 0, 100, 20));
    label->setBackgroundColor(UIColor::red());
    auto plain = UIView::make(CGRect::make(0, 20, 10, 10));
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(plain);
    cell->selectedBackgroundView = UIView::make(CGRect::zero());
    cell->setSelected(true, false);
    EXPECT_FALSE(label->backgroundColor());
    // The background view joins the cell only while it is selected, and is taken out again below.
    EXPECT_EQ(cell->selectedBackgroundView->superview(), cell);
    cell->setSelected(false, false);
    EXPECT_EQ(label->backgroundColor(), UIColor::red());
    EXPECT_FALSE(plain->backgroundColor());
    EXPECT_FALSE(cell->selectedBackgroundView->superview());
}

TEST(UITextField, TapEditsAndTheDelegateAnswersReturn)
{
    ManualClock clock;
    // One object serves both controls and writes to one journal, so the order of events between
    // them can be checked.
    struct Delegate : UITextFieldDelegate, UITextViewDelegate {
        std::vector<std::string> journal;
        bool textFieldShouldReturn(UITextField &) override { return true; }
        void textFieldDidBeginEditing(UITextField &) override { journal.push_back("field begins"); }
        void textFieldDidEndEditing(UITextField &) override { journal.push_back("field ends"); }
        void textViewDidBeginEditing(UITextView &) override { journal.push_back("view begins"); }
        void textViewDidEndEditing(UITextView &) override { journal.push_back("view ends"); }
    };
    auto window = UIWindow::make(CGRect::make(0, 0, 300, 200));
    window->makeKeyAndVisible();
    UITouchDriver driver(window);
    auto field = UIView::make<UITextField>(CGRect::make(0, 0, 200, 30));
    auto textView = UIView::make<UITextView>(CGRect::make(0, 50, 200, 100));
    window->addSubview(field);
    window->addSubview(textView);
    auto d = std::make_shared<Delegate>();
    field->delegate = d;
    textView->delegate = d;
    // Lands in the field, which covers y 0 to 30; the later tap at y = 60 lands in the text view,
    // which starts at 50.
    driver.tap({10, 10});
    EXPECT_TRUE(field->isFirstResponder());
    // The true that comes back matches the delegate's answer in textFieldShouldReturn.
    EXPECT_TRUE(field->simulateReturn());
    driver.tap({10, 60});
    EXPECT_TRUE(textView->isEditing());
    textView->replaceText("Soft and warm");
    // Asked of the window, not of the text view, so it has to find the editing view among its
    // subviews; the text typed so far is kept.
    window->endEditing(true);
    EXPECT_FALSE(textView->isEditing());
    EXPECT_EQ(textView->text, "Soft and warm");
    // The field must have ended before the text view begins, so the two are never being edited at
    // once.
    EXPECT_EQ(d->journal, (std::vector<std::string>{"field begins", "field ends", "view begins", "view ends"}));
}
