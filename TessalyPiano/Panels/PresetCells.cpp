/*
 * Builds the two kinds of table row and the pop-over that renames a bank, and passes their presses
 * on. The makePrototype functions place a row's controls, fill its outlets and attach touch
 * handlers that hold the cell weakly; a press runs through the handler to the cell's press method
 * and on to the delegate, and is dropped if either is gone. Selection drives a row's look, with
 * setSelected choosing its background and which buttons show. The bank editor needs its view built
 * by scene() before viewDidLoad fills the name in and attaches the callbacks.
 */
#include "TessalyPiano/Panels/PresetCells.hpp"

#include "Platform/UIKit/UIImage.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Panels/PopOverSupport.hpp"

using kit::rgb255;

namespace {
const UIColor selectedBackground = rgb255(62, 62, 67);
// The alpha of 0 makes an unselected row transparent, so whatever lies behind the row shows
// through.
const UIColor unselectedBackground = rgb255(65, 70, 77, 0);

template <class T> std::shared_ptr<T> place(UIView &parent, CGRect frame)
{
    auto view = UIView::decode<T>(NSCoder{frame, {}});
    parent.addSubview(view);
    return view;
}

std::shared_ptr<UIButton> button(UIView &parent, CGRect frame, const char *title)
{
    auto b = place<UIButton>(parent, frame);
    b->setTitle(std::string(title), {UIControlState::normal});
    b->setBackgroundColor(rgb255(50, 50, 55));
    return b;
}
} // namespace

// The clear view stands in for the standard selection highlight, which would otherwise cover the
// background colour that setSelected gives the row.
void PresetCell::awakeFromNib()
{
    UITableViewCell::awakeFromNib();
    selectedBackgroundView = UIView::make(CGRect::zero());
    selectedBackgroundView->setBackgroundColor(UIColor::clear());
}

// The colour is read before the base call because that call clears it; read afterwards, there
// would be nothing to restore. One button's colour can serve for three because makePrototype gives
// them the same one. The favourite button has no background and is left out.
void PresetCell::setSelected(bool selected, bool animated)
{
    std::optional<UIColor> kept;
    if (duplicateButton.isConnected()) {
        kept = duplicateButton->backgroundColor();
    }
    UITableViewCell::setSelected(selected, animated);
    // The base selection clears the content's backgrounds; the three buttons keep theirs.
    for (auto *outlet : {&duplicateButton, &renameButton, &shareButton}) {
        if (outlet->isConnected()) {
            (*outlet)->setBackgroundColor(kept);
        }
    }
    if (presetNameLabel.isConnected()) {
        presetNameLabel->textColor = UIColor::white();
    }
    setBackgroundColor(selected ? selectedBackground : unselectedBackground);
    // Hiding the group hides all four buttons at once, the favourite button included.
    if (cellButtons.isConnected()) {
        cellButtons->setHidden(!selected);
    }
}

// Bank 2, program 5 and the name "Grand" give "2 ▸ 5: Grand"; without a bank it is "5: Grand",
// with neither just "Grand". The numbers print as digits because std::to_string takes the 8-bit
// values as int. The name label must be connected by now, while the favourite button may be
// missing.
void PresetCell::configureCell(const TessalyPianoPreset &p, std::optional<std::uint8_t> programNumber,
                               std::optional<std::uint8_t> bankNumber, bool isFavorite)
{
    preset = p;
    const std::string bankPart = bankNumber ? std::to_string(*bankNumber) + " \u25B8 " : "";
    const std::string programPart = programNumber ? std::to_string(*programNumber) + ": " : "";
    presetNameLabel->text = bankPart + programPart + p.name;
    if (favoriteButton.isConnected()) {
        favoriteButton->setImage(UIImage::named(isFavorite ? "sx_favfilled" : "sx_fav"), {UIControlState::normal});
    }
}

// No preset or cell goes with the call, here or in the next three methods, so the delegate has to
// act on the selected row. That fits because the buttons are hidden on the other rows.
void PresetCell::duplicatePressed()
{
    if (auto d = delegate.lock()) {
        d->duplicatePreset();
    }
}

void PresetCell::editPressed()
{
    if (auto d = delegate.lock()) {
        d->editPreset();
    }
}

void PresetCell::sharePressed()
{
    if (auto d = delegate.lock()) {
        d->sharePreset();
    }
}

void PresetCell::favoritePressed()
{
    if (auto d = delegate.lock()) {
        d->favoritePreset();
    }
}

// The name takes 12 to 182 and the button group 184 to 320; inside the group the four buttons are
// 32 wide and start every 34 points.
std::shared_ptr<PresetCell> PresetCell::makePrototype()
{
    auto cell = UIView::decode<PresetCell>(NSCoder{CGRect::make(0, 0, 320, 44), {}});
    UIView &content = *cell->contentView();
    // Rows are lower on the phone; the name and the buttons take the row's height.
    const UIViewAutoresizing tall{UIViewAutoresizing::flexibleHeight};
    auto label = place<UILabel>(content, CGRect::make(12, 0, 170, 44));
    label->setAutoresizingMask(tall);
    cell->presetNameLabel = label;
    auto buttons = place<UIView>(content, CGRect::make(184, 4, 136, 36));
    buttons->setAutoresizingMask(tall);
    cell->cellButtons = buttons;
    // The cell owns its buttons and they own these handlers, so a strong pointer here would form a
    // cycle and the cell would never be freed.
    std::weak_ptr<UIView> weak = cell;
    auto action = [weak](void (PresetCell::*pressed)()) {
        return [weak, pressed](UIControl &) {
            if (auto c = std::static_pointer_cast<PresetCell>(weak.lock())) {
                ((*c).*pressed)();
            }
        };
    };
    auto rename = button(*buttons, CGRect::make(0, 0, 32, 36), "Aa");
    rename->addTarget(action(&PresetCell::editPressed), {UIControlEvents::touchUpInside});
    cell->renameButton = rename;
    auto share = button(*buttons, CGRect::make(34, 0, 32, 36), "↑");
    share->addTarget(action(&PresetCell::sharePressed), {UIControlEvents::touchUpInside});
    cell->shareButton = share;
    auto duplicate = button(*buttons, CGRect::make(68, 0, 32, 36), "+");
    duplicate->addTarget(action(&PresetCell::duplicatePressed), {UIControlEvents::touchUpInside});
    cell->duplicateButton = duplicate;
    auto favourite = place<UIButton>(*buttons, CGRect::make(102, 0, 32, 36));
    favourite->addTarget(action(&PresetCell::favoritePressed), {UIControlEvents::touchUpInside});
    cell->favoriteButton = favourite;
    // The group and its buttons must both stretch, or the buttons would keep 36 points in a
    // shorter group. In a row of 36 the group shrinks to 28, still 4 from top and bottom, and the
    // buttons follow.
    for (const auto &each : buttons->subviews()) {
        each->setAutoresizingMask(tall);
    }
    return cell;
}

// The cast gives null both for a missing collection and for one that is not a PresetBank, so
// either counts as not editable. The favourites are recognised by their exact name, so changing
// that name elsewhere would make them editable here.
bool PresetCollectionCell::isEditableBank() const
{
    const auto *bank = dynamic_cast<const PresetBank *>(collection.get());
    return bank && bank->name != "Favorites";
}

void PresetCollectionCell::awakeFromNib()
{
    UITableViewCell::awakeFromNib();
    selectedBackgroundView = UIView::make(CGRect::zero());
    selectedBackgroundView->setBackgroundColor(UIColor::clear());
    nameLabel->textColor = UIColor::white();
    configureCell();
}

void PresetCollectionCell::setSelected(bool selected, bool animated)
{
    // The base call has to come first: configureCell, at the end, reads isSelected() to decide
    // which buttons show.
    UITableViewCell::setSelected(selected, animated);
    if (nameLabel.isConnected()) {
        nameLabel->textColor = selected ? UIColor::white() : UIColor(187.0 / 255, 1);
    }
    setBackgroundColor(selected ? selectedBackground : unselectedBackground);
    configureCell();
}

// A bankText of "3" and a collection named "Strings" give "3: Strings". Sharing is offered for
// every selected PresetBank, editing only if it is not the favourites, so a selected "Favorites"
// row shows the share button alone and a collection that is not a bank shows neither. Call it
// again after changing collection or bankText, since nothing else refreshes the row until its
// selection is set.
void PresetCollectionCell::configureCell()
{
    if (nameLabel.isConnected()) {
        nameLabel->text = (bankText ? *bankText + ": " : std::string()) +
                          (collection ? collection->collectionName() : std::string("No collection defined in cell"));
    }
    editButton->setHidden(!(isEditableBank() && isSelected()));
    shareButton->setHidden(!(dynamic_cast<const PresetBank *>(collection.get()) && isSelected()));
}

void PresetCollectionCell::sharePressed()
{
    if (auto d = delegate.lock()) {
        d->shareBank();
    }
}

void PresetCollectionCell::editPressed()
{
    if (auto d = delegate.lock()) {
        // The cell passes itself so that the delegate can read which collection is to be edited.
        d->editBank(*this);
    }
}

std::shared_ptr<PresetCollectionCell> PresetCollectionCell::makePrototype()
{
    auto cell = UIView::decode<PresetCollectionCell>(NSCoder{CGRect::make(0, 0, 220, 44), {}});
    UIView &content = *cell->contentView();
    // The buttons keep to the row's right end, the name takes what is left; all take its height.
    cell->nameLabel = place<UILabel>(content, CGRect::make(12, 0, 130, 44));
    cell->nameLabel->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    std::weak_ptr<UIView> weak = cell;
    auto share = button(content, CGRect::make(146, 4, 34, 36), "↑");
    share->addTarget(
        [weak](UIControl &) {
            if (auto c = std::static_pointer_cast<PresetCollectionCell>(weak.lock())) {
                c->sharePressed();
            }
        },
        {UIControlEvents::touchUpInside});
    cell->shareButton = share;
    auto edit = button(content, CGRect::make(182, 4, 34, 36), "Aa");
    edit->addTarget(
        [weak](UIControl &) {
            if (auto c = std::static_pointer_cast<PresetCollectionCell>(weak.lock())) {
                c->editPressed();
            }
        },
        {UIControlEvents::touchUpInside});
    cell->editButton = edit;
    // The flexible left margin keeps the buttons at the right end. In a row 300 wide, 80 more than
    // here, the name grows from 130 to 210 and ends at 222, and the buttons move to 226 and 262,
    // still 4 from the edge.
    for (UIButton *each : {share.get(), edit.get()}) {
        each->setAutoresizingMask({UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleHeight});
    }
    return cell;
}

// The bank's name is read once, here, so the bank must be set before the view loads; setting it
// later leaves the placeholder text in the field.
void BankEditorPopOver::viewDidLoad()
{
    UIViewController::viewDidLoad();
    popupView->layer()->borderColor = rgb255(34, 34, 34).cgColor();
    popupView->layer()->borderWidth = 2;
    popupView->layer()->cornerRadius = 6;
    nameTextField->text = bank ? bank->name : std::string("no bank set for popover");
    setupCallbacks();
}

void BankEditorPopOver::setupCallbacks()
{
    cancelButton->callback = popover::closing(*this);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Without a bank the press returns early and the pop-over stays open. With a bank but no
    // delegate left, nothing is renamed and it still closes. The editor does not change its own
    // bank: the delegate gets it with the old name beside the new one, which is "Unnamed" for an
    // empty field.
    saveButton->callback = [weak](double) {
        auto self = std::static_pointer_cast<BankEditorPopOver>(weak.lock());
        if (!self || !self->bank) {
            return;
        }
        if (auto d = self->delegate.lock()) {
            d->renameBank(*self->bank, popover::enteredName(*self->nameTextField));
        }
        self->dismiss(true);
    };
}

SceneDefinition BankEditorPopOver::scene()
{
    return {[](const NSCoder &c) -> std::shared_ptr<UIViewController> { return UIViewController::decode<BankEditorPopOver>(c); },
            [](UIViewController &owner) {
                auto &editor = dynamic_cast<BankEditorPopOver &>(owner);
                auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, 300, 150), {}});
                auto popup = place<UIView>(*root, CGRect::make(0, 0, 300, 150));
                popup->setBackgroundColor(rgb255(40, 40, 44));
                editor.popupView = popup;
                editor.nameTextField = place<UITextField>(*popup, CGRect::make(16, 16, 268, 34));
                // Titles and outlets are matched by index, so both arrays must keep the same
                // order. The buttons start at 16, 108 and 200, with gaps of 8, and the last ends
                // at 284, 16 from the edge.
                const char *titles[] = {"Cancel", "Save", "Delete"};
                UIOutlet<PresetUIButton> *outlets[] = {&editor.cancelButton, &editor.saveButton, &editor.deleteButton};
                for (int i = 0; i < 3; ++i) {
                    auto b = place<PresetUIButton>(*popup, CGRect::make(16 + i * 92, 96, 84, 34));
                    b->setTitle(std::string(titles[i]), {UIControlState::normal});
                    *outlets[i] = b;
                }
                return root;
            },
            {}};
}
