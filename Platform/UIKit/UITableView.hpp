#pragma once

// Tables of rows: cells built from registered prototypes, selection, editing with reorder
// controls, and test hooks that tap, move and delete rows as a user would.

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct IndexPath {
    int section = 0;
    int row = 0;
    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

enum class UITableViewCellStyle : int { defaultStyle = 0, value1 = 1, value2 = 2, subtitle = 3 };
enum class UITableViewCellAccessoryType : int { none = 0, disclosureIndicator = 1, detailDisclosureButton = 2, checkmark = 3 };
enum class UITableViewCellEditingStyle : int { none = 0, deleteStyle = 1, insert = 2 };
enum class UITableViewScrollPosition : int { none = 0, top = 1, middle = 2, bottom = 3 };

class UITableViewCell : public UIView {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    virtual void initWithStyle(UITableViewCellStyle style, const std::string &reuseIdentifier);

    const std::shared_ptr<UIView> &contentView() const { return contentView_; }
    const std::string &reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    bool isSelected() const { return selected_; }
    /// Stores the flag and shows the selected background behind the content; while selected the
    /// content's descendants lose their backgrounds, given back on deselection.
    virtual void setSelected(bool selected, bool animated);
    virtual void prepareForReuse() {}
    std::shared_ptr<UIView> selectedBackgroundView;
    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryType::none;
    void layoutSubviews() override;

  private:
    friend class UITableView;
    void showReorderControl(bool shown);
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> reorderControl_;
    std::string reuseIdentifier_;
    bool selected_ = false;
    std::vector<std::pair<std::weak_ptr<UIView>, std::optional<UIColor>>> clearedBackgrounds_;
};

class UITableView;

class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSections(UITableView &) { return 1; }
    virtual int numberOfRows(UITableView &tableView, int section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRow(UITableView &tableView, const IndexPath &indexPath) = 0;
    virtual bool canEditRow(UITableView &, const IndexPath &) { return true; }
    virtual bool canMoveRow(UITableView &, const IndexPath &) { return false; }
    virtual void moveRow(UITableView &, const IndexPath &, const IndexPath &) {}
    virtual void commitEditingStyle(UITableView &, UITableViewCellEditingStyle, const IndexPath &) {}
};

class UITableViewDelegate {
  public:
    virtual ~UITableViewDelegate() = default;
    virtual CGFloat heightForRow(UITableView &tableView, const IndexPath &indexPath);
    virtual void didSelectRow(UITableView &, const IndexPath &) {}
    virtual void willDisplay(UITableView &, UITableViewCell &, const IndexPath &) {}
    virtual UITableViewCellEditingStyle editingStyle(UITableView &, const IndexPath &)
    {
        return UITableViewCellEditingStyle::deleteStyle;
    }
};

class UITableView : public UIView {
  public:
    using CellBuilder = std::function<std::shared_ptr<UITableViewCell>()>;

    /// Clips to its bounds, as a scroll view does.
    UITableView() { setClipsToBounds(true); }

    std::weak_ptr<UITableViewDataSource> dataSource;
    std::weak_ptr<UITableViewDelegate> delegate;
    CGFloat rowHeight = 44;
    std::optional<UIColor> separatorColor;
    CGPoint contentOffset() const { return contentOffset_; }
    void setContentOffset(CGPoint offset, bool animated);

    /// A prototype's builder decodes a new cell; scenes register theirs.
    void registerPrototype(const std::string &identifier, CellBuilder builder);
    /// A reusable cell or a newly decoded one (woken); null for an unknown identifier.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string &identifier);

    /// Asks for the counts and builds every row's cell, keeping the selection while its row exists.
    void reloadData();
    int numberOfSections() const { return int(cells_.size()); }
    int numberOfRows(int section) const;
    std::shared_ptr<UITableViewCell> cellForRow(const IndexPath &indexPath) const;
    /// Without telling the delegate.
    void selectRow(const std::optional<IndexPath> &indexPath, bool animated, UITableViewScrollPosition scrollPosition);
    void deselectRow(const IndexPath &indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    UITableViewScrollPosition lastScrollPosition() const { return scrollPosition_; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // Test hooks, as a user would.
    /// Selects the row (the old one deselected), then the delegate's didSelectRow.
    void tapRow(const IndexPath &indexPath);
    /// Moves the cells, then the data source's moveRow.
    void moveRow(const IndexPath &from, const IndexPath &to);
    /// The data source's delete commit, when it lets the row be edited.
    void commitDelete(const IndexPath &indexPath);

  private:
    void layoutRows();
    std::map<std::string, CellBuilder> prototypes_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusable_;
    std::vector<std::vector<std::shared_ptr<UITableViewCell>>> cells_;
    std::optional<IndexPath> selected_;
    UITableViewScrollPosition scrollPosition_ = UITableViewScrollPosition::none;
    CGPoint contentOffset_;
    bool editing_ = false;
};
