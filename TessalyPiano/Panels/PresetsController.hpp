/*
 * Serves both tables of the preset browser from one controller, so each data source or delegate
 * callback is told which table is asking. What is on show is kept as a collection name and a bank
 * ID instead of as a collection object. Requests from cells and pop-overs arrive through the
 * delegate bases, and the protected helpers are there to resolve the current selection and bring
 * the tables and edit buttons up to date.
 */
#pragma once

// The preset browser: a banks table over the manager's collections and a presets table over the
// visible one. Collections are looked up anew at every use, so after a reload the reloaded copy
// is what shows.

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIActivityViewController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"
#include "TessalyPiano/Panels/PresetCells.hpp"
#include "TessalyPiano/Panels/PresetSavePopOver.hpp"

#include <filesystem>

#include <memory>
#include <optional>
#include <string>

// Methods marked virtual here, such as loadPreset and targetBank, are the points a subclass can
// replace. showCollection, showBank, the button handlers and the protected helpers are not
// virtual, so a call through this class always runs this class's version.
class PresetsController : public UIViewController,
                          public UITableViewDataSource,
                          public UITableViewDelegate,
                          public UITextViewDelegate,
                          public UIDocumentPickerDelegate,
                          public PresetCellDelegate,
                          public PresetCollectionCellDelegate,
                          public PresetPopOverDelegate,
                          public BankPopOverDelegate {
  public:
    // Callbacks that take a UITableView have to compare it with this outlet or banksTableView
    // before using the row number, since the same row means different things in the two tables.
    UIOutlet<UITableView> presetsTableView{"presetsTableView", "PresetsController"};
    UIOutlet<UITableView> banksTableView{"banksTableView", "PresetsController"};
    UIOutlet<SynthUIButton> importButton{"importButton", "PresetsController"};
    UIOutlet<SynthUIButton> reorderButton{"reorderButton", "PresetsController"};
    UIOutlet<PresetUIButton> doneEditingButton{"doneEditingButton", "PresetsController"};
    UIOutlet<PresetUIButton> cancelEditingButton{"cancelEditingButton", "PresetsController"};
    UIOutlet<PresetUIButton> newPresetButton{"newPresetButton", "PresetsController"};
    UIOutlet<UITextView> presetDescriptionField{"presetDescriptionField", "PresetsController"};
    UIOutlet<PresetUIButton> newBankButton{"newBankButton", "PresetsController"};
    // Starts out null and is not created here, so it has to be assigned before anything that uses
    // it runs.
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<PresetsManager> presetsList = PresetsManager::shared();
    // A name stays usable after a reload has replaced the collection object, which a stored
    // pointer would not. An empty optional means no collection has been chosen.
    std::optional<std::string> visibleCollectionName;
    // Identifies the bank independently of its name, which renameBank is given a new value for.
    std::optional<UUID> visibleBankID;

    void showCollection(const PresetCollection &collection);
    void showBank(const PresetBank &bank);
    // Accepts an empty optional, so the result of currentPreset() can be passed on unchecked.
    virtual void updateDescription(const std::optional<TessalyPianoPreset> &preset);
    virtual PresetBank targetBank();
    virtual void selectVisibleCollectionRow();
    virtual void selectCurrentPresetRow();
    virtual void presetLoadedNotification(const Notification &notification);
    // The index is unsigned: a "not found" value of -1 would arrive as a huge number, so callers
    // must rule it out first.
    virtual void loadPreset(std::size_t index);
    virtual void nextPreset();
    virtual void previousPreset();
    virtual void updateReorderButton();
    /// Hands a temporary share file to other applications; the file goes however the sheet ends.
    virtual void presentShareSheet(const std::filesystem::path &url);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

    int numberOfRows(UITableView &tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView &tableView, const IndexPath &indexPath) override;
    // Says yes for each row of both tables, so any limit on what may be moved has to be applied in
    // moveRow.
    bool canMoveRow(UITableView &, const IndexPath &) override { return true; }
    void moveRow(UITableView &tableView, const IndexPath &from, const IndexPath &to) override;
    CGFloat heightForRow(UITableView &tableView, const IndexPath &indexPath) override;
    void didSelectRow(UITableView &tableView, const IndexPath &indexPath) override;
    void willDisplay(UITableView &tableView, UITableViewCell &cell, const IndexPath &indexPath) override;
    void textViewDidBeginEditing(UITextView &) override;
    void textViewDidEndEditing(UITextView &) override;
    bool canEditRow(UITableView &tableView, const IndexPath &indexPath) override;
    void commitEditingStyle(UITableView &tableView, UITableViewCellEditingStyle style,
                            const IndexPath &indexPath) override;
    void prepare(const UIStoryboardSegue &segue, UIResponder *sender) override;
    void documentPicker(UIDocumentPickerViewController &controller, const std::filesystem::path &url) override;

    // The save pop-over: save as new, overwrite or rename the current preset.
    void didFinishEditing(const std::string &presetName, bool isEditing) override;
    // The cells and the bank editor.
    void duplicatePreset() override;
    // Like the other preset requests it carries no preset or cell, so the target must come from
    // the controller's own state. editBank differs in being handed the cell that asked.
    void editPreset() override;
    void sharePreset() override;
    void favoritePreset() override;
    void editBank(PresetCollectionCell &cell) override;
    void shareBank() override;
    void renameBank(const PresetBank &bank, const std::string &name) override;

    void reorderPressed();
    void doneEditingPressed();
    void cancelEditingPressed();
    void importPressed();
    void newPresetPressed();
    void newBankPressed();

  protected:
    // The shared pointer keeps the collection alive while the caller works with it. Don't store it
    // beyond that: after a reload it would still point at the replaced copy.
    std::shared_ptr<PresetCollection> visibleCollection() const;
    std::optional<TessalyPianoPreset> currentPreset() const;
    void refreshTables();
    void setEditingButtons(bool editing);

  private:
    // Declared last, so it is the first of this class's members to be destroyed, while the outlets
    // and shared pointers above still exist.
    NotificationCenter::ObserverToken observer_;
};

/// The storyboard "PresetsPanel": "PresetsController" and "iPhonePresetsController".
void registerPresetsPanelScenes();
