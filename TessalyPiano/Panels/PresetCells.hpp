/*
 * Declares rows that hold what they display and report presses through small delegate interfaces,
 * so they need not know the screen's class. The owner sets a cell's delegate and content, and the
 * cell redraws itself when its selection changes. Delegates are held weakly throughout, so a row
 * or pop-over never keeps its receiver alive and a press with no receiver does nothing.
 */
#pragma once

// The rows of the presets screen's two tables and the bank editor pop-over. A cell's action
// buttons show only while it is selected; presses go to the presets screen through delegates.

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/DataModel/PresetBank.hpp"

#include <cstdint>
#include <memory>
#include <optional>

// Declared ahead because the delegate interface below takes a reference to the cell before the
// class is defined.
class PresetCollectionCell;

// None of these calls says which preset is meant; the implementer has to know the selected row.
class PresetCellDelegate {
  public:
    virtual ~PresetCellDelegate() = default;
    virtual void duplicatePreset() = 0;
    virtual void editPreset() = 0;
    virtual void sharePreset() = 0;
    virtual void favoritePreset() = 0;
};

class PresetCollectionCellDelegate {
  public:
    virtual ~PresetCollectionCellDelegate() = default;
    virtual void editBank(PresetCollectionCell &cell) = 0;
    virtual void shareBank() = 0;
};

class BankPopOverDelegate {
  public:
    virtual ~BankPopOverDelegate() = default;
    // The bank arrives still carrying its old name, so the implementer can find it by that before
    // applying the new one.
    virtual void renameBank(const PresetBank &bank, const std::string &name) = 0;
};

class PresetCell : public UITableViewCell {
  public:
    UIOutlet<UILabel> presetNameLabel{"presetNameLabel", "PresetCell"};
    UIOutlet<UIButton> renameButton{"renameButton", "PresetCell"};
    UIOutlet<UIButton> shareButton{"shareButton", "PresetCell"};
    UIOutlet<UIButton> duplicateButton{"duplicateButton", "PresetCell"};
    UIOutlet<UIButton> favoriteButton{"favoriteButton", "PresetCell"};
    UIOutlet<UIView> cellButtons{"cellButtons", "PresetCell"};
    std::weak_ptr<PresetCellDelegate> delegate;
    // Empty until configureCell stores the preset shown.
    std::optional<TessalyPianoPreset> preset;

    void awakeFromNib() override;
    void setSelected(bool selected, bool animated) override;
    /// "<bank> ▸ <program>: <name>", each number part only when given.
    void configureCell(const TessalyPianoPreset &preset, std::optional<std::uint8_t> programNumber,
                       std::optional<std::uint8_t> bankNumber, bool isFavorite);
    void duplicatePressed();
    void editPressed();
    void sharePressed();
    void favoritePressed();

    /// The prototype "PresetCell" as the presets screen's layout builds it.
    static std::shared_ptr<PresetCell> makePrototype();
};

// Unlike PresetCell, this cell takes its content from public members: set collection and bankText
// first, then call configureCell.
class PresetCollectionCell : public UITableViewCell {
  public:
    UIOutlet<UILabel> nameLabel{"nameLabel", "PresetCollectionCell"};
    UIOutlet<UIButton> shareButton{"shareButton", "PresetCollectionCell"};
    UIOutlet<UIButton> editButton{"editButton", "PresetCollectionCell"};
    // May be null; the row then shows a placeholder text and hides both buttons.
    std::shared_ptr<PresetCollection> collection;
    // Put before the name with a colon; when empty, the name stands alone.
    std::optional<std::string> bankText;
    std::weak_ptr<PresetCollectionCellDelegate> delegate;

    /// A bank other than the favourites.
    bool isEditableBank() const;
    void awakeFromNib() override;
    void setSelected(bool selected, bool animated) override;
    void configureCell();
    void sharePressed();
    void editPressed();

    static std::shared_ptr<PresetCollectionCell> makePrototype();
};

/// Renames a bank.
class BankEditorPopOver : public UIViewController {
  public:
    UIOutlet<UITextField> nameTextField{"nameTextField", "BankEditorPopOver"};
    UIOutlet<UIView> popupView{"popupView", "BankEditorPopOver"};
    UIOutlet<PresetUIButton> cancelButton{"cancelButton", "BankEditorPopOver"};
    UIOutlet<PresetUIButton> saveButton{"saveButton", "BankEditorPopOver"};
    UIOutlet<PresetUIButton> deleteButton{"deleteButton", "BankEditorPopOver"};
    std::weak_ptr<BankPopOverDelegate> delegate;
    // Must be set before the view loads, since viewDidLoad copies its name into the field; Save
    // does nothing while it is empty.
    std::optional<PresetBank> bank;

    void viewDidLoad() override;
    // Called by viewDidLoad; it needs the button outlets connected.
    void setupCallbacks();

    /// The scene of the segue "SegueToBankEdit".
    static SceneDefinition scene();
};
