/*
 * Keeps a cell for every row in a grid of sections and rows, and applies selection, reorder grips
 * and frames to it. `reloadData` retires the old cells to pools by identifier, fills the grid from
 * the data source, whose cells may come back through `dequeueReusableCell`, then lays them out and
 * tells the delegate. Counts and lookups answer from the grid as last loaded or moved, not from
 * the data source. `moveRow` changes the grid before telling the data source, while `commitDelete`
 * only tells it.
 */
#include "Platform/UIKit/UITableView.hpp"

#include "Platform/UIKit/UIImage.hpp"

namespace {
// The grip shown at a row's end while its table edits and the row can move.
class UITableViewCellReorderControl : public UIView {
  public:
    std::string description() const override { return "<UITableViewCellReorderControl " + UIView::description() + ">"; }
};
} // namespace

void UITableViewCell::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    // Layout and selection dereference `contentView_` without a test, so an override of this
    // method or of `initWithCoder` must call the base.
    contentView_ = UIView::make(CGRect::make(0, 0, frame.size.width, frame.size.height));
    addSubview(contentView_);
}

void UITableViewCell::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    contentView_ = UIView::make(CGRect::make(0, 0, coder.frame.size.width, coder.frame.size.height));
    addSubview(contentView_);
    if (const PropertyList *id = coder.value("reuseIdentifier"); id && id->string()) {
        reuseIdentifier_ = *id->string();
    }
}

void UITableViewCell::initWithStyle(UITableViewCellStyle, const std::string &reuseIdentifier)
{
    // The call is virtual, so a subclass's `initWithFrame` runs too. The size lasts until the
    // table's `layoutRows` sets the frame.
    initWithFrame(CGRect::make(0, 0, 320, 44));
    reuseIdentifier_ = reuseIdentifier;
}

void UITableViewCell::layoutSubviews()
{
    UIView::layoutSubviews();
    contentView_->setFrame(CGRect::make(0, 0, bounds().width(), bounds().height()));
    if (selectedBackgroundView) {
        selectedBackgroundView->setFrame(bounds());
    }
    if (reorderControl_) {
        // The grip covers the last 40 points of the row; the content view keeps its full width
        // beneath it.
        reorderControl_->setFrame(CGRect::make(bounds().width() - 40, 0, 40, bounds().height()));
    }
}

namespace {
// Lists descendants with parents before children and leaves out `view` itself, so the content view
// keeps its own background during selection.
void collect(const UIView &view, std::vector<std::shared_ptr<UIView>> &out)
{
    for (const auto &v : view.subviews()) {
        out.push_back(v);
        collect(*v, out);
    }
}
} // namespace

void UITableViewCell::setSelected(bool selected, bool)
{
    // Returning on a repeated value keeps the saving and restoring of backgrounds in pairs.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    if (selected) {
        if (selectedBackgroundView) {
            // Index 0 puts it behind the content view.
            insertSubview(selectedBackgroundView, 0);
            selectedBackgroundView->setFrame(bounds());
        }
        std::vector<std::shared_ptr<UIView>> descendants;
        collect(*contentView_, descendants);
        for (const auto &v : descendants) {
            if (v->backgroundColor()) {
                clearedBackgrounds_.push_back({v, v->backgroundColor()});
                v->setBackgroundColor(std::nullopt);
            }
        }
    } else {
        // The superview test leaves alone a background that has since been moved to another view.
        if (selectedBackgroundView && selectedBackgroundView->superview().get() == this) {
            selectedBackgroundView->removeFromSuperview();
        }
        for (const auto &[weak, colour] : clearedBackgrounds_) {
            // Views destroyed while the cell was selected are skipped. A colour given to a saved
            // view in the meantime is overwritten by the saved one.
            if (auto v = weak.lock()) {
                v->setBackgroundColor(colour);
            }
        }
        clearedBackgrounds_.clear();
    }
    setNeedsDisplay();
}

void UITableViewCell::showReorderControl(bool shown)
{
    // Both branches check for an existing grip, so repeated calls neither stack a second one nor
    // remove one twice.
    if (shown && !reorderControl_) {
        reorderControl_ = UIView::make<UITableViewCellReorderControl>(CGRect::make(bounds().width() - 40, 0, 40, bounds().height()));
        reorderControl_->addSubview(UIView::make<UIImageView>(CGRect::make(10, bounds().height() / 2 - 10, 20, 20)));
        addSubview(reorderControl_);
    } else if (!shown && reorderControl_) {
        reorderControl_->removeFromSuperview();
        reorderControl_.reset();
    }
}

CGFloat UITableViewDelegate::heightForRow(UITableView &tableView, const IndexPath &)
{
    // Matches the height `layoutRows` uses when there is no delegate.
    return tableView.rowHeight;
}

void UITableView::setContentOffset(CGPoint offset, bool)
{
    contentOffset_ = offset;
}

void UITableView::registerPrototype(const std::string &identifier, CellBuilder builder)
{
    prototypes_[identifier] = std::move(builder);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string &identifier)
{
    // Indexing creates an empty pool for an identifier not seen before, so the reference is valid
    // either way.
    auto &pool = reusable_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        // The cell leaves the pool before `prepareForReuse`, so a nested dequeue cannot hand it
        // out again. A reused cell gets that call, a new one `awakeFromNib` instead.
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = prototypes_.find(identifier);
    if (it == prototypes_.end() || !it->second) {
        return nullptr;
    }
    auto cell = it->second();
    if (cell) {
        // Set before waking, so `awakeFromNib` can read it. `reloadData` later picks the pool by
        // this identifier.
        cell->setReuseIdentifier(identifier);
        cell->awakeFromNib();
    }
    return cell;
}

void UITableView::reloadData()
{
    for (auto &section : cells_) {
        for (auto &cell : section) {
            // Selection and grip are undone before pooling, because dequeuing does not reset them;
            // this also gives the content its backgrounds back.
            cell->setSelected(false, false);
            cell->showReorderControl(false);
            cell->removeFromSuperview();
            reusable_[cell->reuseIdentifier()].push_back(cell);
        }
    }
    // Until the loop below refills the grid, lookups made by the data source find only the rows
    // added so far.
    cells_.clear();
    auto source = dataSource.lock();
    if (!source) {
        // Without a data source the table ends up empty and with no selection.
        selected_.reset();
        return;
    }
    const int sections = source->numberOfSections(*this);
    for (int s = 0; s < sections; ++s) {
        cells_.emplace_back();
        const int rows = source->numberOfRows(*this, s);
        for (int r = 0; r < rows; ++r) {
            auto cell = source->cellForRow(*this, {s, r});
            if (!cell) {
                // A plain cell stands in for null, so every grid entry can be dereferenced.
                cell = UIView::make<UITableViewCell>(CGRect::make(0, 0, bounds().width(), rowHeight));
            }
            cells_.back().push_back(cell);
            addSubview(cell);
        }
    }
    // Selection is kept by position, not by content: row 4 of a section reloaded with 3 rows is
    // dropped, while row 1 stays selected whatever it now shows.
    if (selected_ && !cellForRow(*selected_)) {
        selected_.reset();
    }
    // Frames come first, so the pass below selects cells at their final size and `willDisplay`
    // sees them placed, selected and with their grip.
    layoutRows();
    auto d = delegate.lock();
    for (int s = 0; s < int(cells_.size()); ++s) {
        for (int r = 0; r < int(cells_[std::size_t(s)].size()); ++r) {
            auto &cell = cells_[std::size_t(s)][std::size_t(r)];
            if (selected_ && *selected_ == IndexPath{s, r}) {
                cell->setSelected(true, false);
            }
            cell->showReorderControl(editing_ && source->canMoveRow(*this, {s, r}));
            if (d) {
                d->willDisplay(*this, *cell, {s, r});
            }
        }
    }
}

void UITableView::layoutRows()
{
    auto d = delegate.lock();
    // Runs on across sections: two rows of 44 in section 0 put the first row of section 1 at 88.
    CGFloat y = 0;
    for (int s = 0; s < int(cells_.size()); ++s) {
        for (int r = 0; r < int(cells_[std::size_t(s)].size()); ++r) {
            const CGFloat h = d ? d->heightForRow(*this, {s, r}) : rowHeight;
            cells_[std::size_t(s)][std::size_t(r)]->setFrame(CGRect::make(0, y, bounds().width(), h));
            y += h;
        }
    }
}

int UITableView::numberOfRows(int section) const
{
    return section >= 0 && section < int(cells_.size()) ? int(cells_[std::size_t(section)].size()) : 0;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRow(const IndexPath &p) const
{
    // The section is checked before it indexes the grid, and negatives before the unsigned
    // conversion turns them into huge values.
    if (p.section < 0 || p.section >= int(cells_.size()) || p.row < 0 ||
        p.row >= int(cells_[std::size_t(p.section)].size())) {
        return nullptr;
    }
    return cells_[std::size_t(p.section)][std::size_t(p.row)];
}

void UITableView::selectRow(const std::optional<IndexPath> &indexPath, bool, UITableViewScrollPosition scrollPosition)
{
    // Choosing the row already selected skips this. A path with no cell still clears the old
    // selection and puts nothing in its place.
    if (selected_ && (!indexPath || *indexPath != *selected_)) {
        if (auto old = cellForRow(*selected_)) {
            old->setSelected(false, false);
        }
        selected_.reset();
    }
    // Recorded even when nothing gets selected; no scrolling happens here.
    scrollPosition_ = scrollPosition;
    if (indexPath) {
        if (auto cell = cellForRow(*indexPath)) {
            selected_ = indexPath;
            cell->setSelected(true, false);
        }
    }
}

void UITableView::deselectRow(const IndexPath &indexPath, bool)
{
    if (selected_ && *selected_ == indexPath) {
        if (auto cell = cellForRow(indexPath)) {
            cell->setSelected(false, false);
        }
        selected_.reset();
    }
}

void UITableView::setEditing(bool editing, bool)
{
    editing_ = editing;
    auto source = dataSource.lock();
    for (int s = 0; s < int(cells_.size()); ++s) {
        for (int r = 0; r < int(cells_[std::size_t(s)].size()); ++r) {
            // `canMoveRow` is asked only when editing starts with a live data source; otherwise
            // the grips go away.
            cells_[std::size_t(s)][std::size_t(r)]->showReorderControl(editing && source && source->canMoveRow(*this, {s, r}));
        }
    }
}

void UITableView::tapRow(const IndexPath &indexPath)
{
    // Checked first so the delegate never hears of a row without a cell. Tapping the selected row
    // again does notify it.
    if (!cellForRow(indexPath)) {
        return;
    }
    selectRow(indexPath, false, UITableViewScrollPosition::none);
    if (auto d = delegate.lock()) {
        d->didSelectRow(*this, indexPath);
    }
}

void UITableView::moveRow(const IndexPath &from, const IndexPath &to)
{
    auto cell = cellForRow(from);
    // Within one section the row is taken out before it goes back in, so with 3 rows the last
    // target is 2. Another section of 3 rows also accepts 3, which appends.
    if (!cell || to.section < 0 || to.section >= int(cells_.size()) || to.row < 0 ||
        to.row >= int(cells_[std::size_t(to.section)].size()) + (from.section == to.section ? 0 : 1)) {
        return;
    }
    auto &source = cells_[std::size_t(from.section)];
    // `to` counts positions after this removal: moving row 0 to 2 in A, B, C gives B, C, A.
    source.erase(source.begin() + from.row);
    auto &target = cells_[std::size_t(to.section)];
    target.insert(target.begin() + to.row, cell);
    if (selected_ && *selected_ == from) {
        selected_ = to;
    }
    // Rows are placed before the data source is told, so its `moveRow` sees the new order and
    // frames.
    layoutRows();
    if (auto s = dataSource.lock()) {
        s->moveRow(*this, from, to);
    }
}

void UITableView::commitDelete(const IndexPath &indexPath)
{
    auto s = dataSource.lock();
    // The order matters: `canEditRow` is not asked about a row that has no cell.
    if (s && cellForRow(indexPath) && s->canEditRow(*this, indexPath)) {
        s->commitEditingStyle(*this, UITableViewCellEditingStyle::deleteStyle, indexPath);
    }
}
