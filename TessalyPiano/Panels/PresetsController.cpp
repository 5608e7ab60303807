/*
 * Runs a panel with two linked tables, collections on one side and the presets of the visible
 * collection on the other, plus a description field and a row of buttons. The visible collection
 * is remembered by name and looked up again when needed, while the current preset is asked of the
 * conductor. Most actions follow one path: change a bank or preset, save it, reload the list,
 * reload the tables, then queue the selection of the matching row. Notifications of loaded presets
 * come back in and move the selection and the description. The scene functions at the end build
 * the views and must be registered before a storyboard can make the panel.
 */
#include "TessalyPiano/Panels/PresetsController.hpp"
#include "TessalyPiano/Panels/SceneSupport.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/FilePersistence.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/PresetIdentity.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"
#include "TessalyPiano/DataModel/UniqueName.hpp"
#include "TessalyPiano/Panels/PresetCells.hpp"

#include <algorithm>

namespace {

// Gives the position of the first match, so a uid listed twice resolves to its earlier row.
// Several callers use it purely as a membership test.
std::optional<std::size_t> indexOfUid(const std::vector<std::string> &uids, const std::string &uid)
{
    const auto it = std::find(uids.begin(), uids.end(), uid);
    return it == uids.end() ? std::nullopt : std::optional<std::size_t>(std::size_t(it - uids.begin()));
}

// Returns a copy, so changing the result leaves the manager's preset as it was. Empty when no
// preset has that uid, which callers must handle.
std::optional<TessalyPianoPreset> presetWithUid(const PresetsManager &manager, const std::string &uid)
{
    for (auto &preset : manager.allPresets()) {
        if (preset.uid == uid) {
            return preset;
        }
    }
    return std::nullopt;
}

// Selects a row later on the main queue, only when the table still has it then.
void queueSelection(const std::weak_ptr<UIViewController> &weak, std::weak_ptr<UITableView> table, std::size_t row)
{
    // The row was computed before the block runs, and the table may have been reloaded with fewer
    // rows by then. With row 3 and a table that now has 3 rows, 3 <= 3 holds and nothing is
    // selected.
    DispatchQueue::main().async([weak, table, row] {
        auto self = weak.lock();
        auto t = table.lock();
        if (!self || !t || t->numberOfSections() < 1 || std::size_t(t->numberOfRows(0)) <= row) {
            return;
        }
        t->selectRow(IndexPath{0, int(row)}, true, UITableViewScrollPosition::middle);
    });
}

} // namespace

// Searches by name on each call instead of keeping a pointer, so the result belongs to the list as
// it stands now. Null when no name is set or the name no longer matches; if two collections share
// a name, the first one wins.
std::shared_ptr<PresetCollection> PresetsController::visibleCollection() const
{
    if (!visibleCollectionName) {
        return nullptr;
    }
    for (auto &collection : presetsList->presetCollections()) {
        if (collection->collectionName() == *visibleCollectionName) {
            return collection;
        }
    }
    return nullptr;
}

// A preset is returned only when there is a conductor. duplicatePreset relies on this: having a
// current preset proves that conductor is not null.
std::optional<TessalyPianoPreset> PresetsController::currentPreset() const
{
    return conductor ? conductor->currentPreset() : std::nullopt;
}

void PresetsController::showCollection(const PresetCollection &collection)
{
    // Cleared first, so that showing a collection that is not a bank leaves no earlier bank's id
    // behind for targetBank to pick up.
    visibleBankID.reset();
    visibleCollectionName = collection.collectionName();
    if (auto bank = dynamic_cast<const PresetBank *>(&collection)) {
        visibleBankID = bank->uuid;
    }
    // The name and id must be set by now, because the reloaded tables and the row selection read
    // them through visibleCollection.
    refreshTables();
    updateReorderButton();
}

void PresetsController::showBank(const PresetBank &bank) { showCollection(bank); }

// Selection comes after each reload, since reloading a table view drops its selected row. The
// selection itself is queued on the main queue, so it takes effect after this method has returned.
void PresetsController::refreshTables()
{
    presetsList->loadBanks();
    banksTableView->reloadData();
    selectVisibleCollectionRow();
    presetsList->loadBanks();
    presetsTableView->reloadData();
    selectCurrentPresetRow();
}

void PresetsController::updateDescription(const std::optional<TessalyPianoPreset> &preset)
{
    if (!preset) {
        return;
    }
    // The text is copied into the block, so it does not depend on the preset outliving the call.
    // An absent preset leaves the field's present text alone.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main().async([weak, text = preset->infoText] {
        if (auto self = std::static_pointer_cast<PresetsController>(weak.lock())) {
            self->presetDescriptionField->text = text;
        }
    });
}

// Chooses the bank that receives a new or duplicated preset, in three steps: the visible bank
// unless it is the favourites, then the first bank that holds the current preset, then "User
// Bank". It also shows the chosen bank, so calling it changes the visible collection. The result
// is a copy: callers that add presets to it must save it themselves.
PresetBank PresetsController::targetBank()
{
    const auto banks = presetsList->bankList();
    const std::string favorites = presetsList->favoritesBank().name;
    std::optional<PresetBank> target;
    for (auto &bank : banks) {
        // The favourites bank is skipped in this step, so with it on screen the search goes on to
        // the bank that holds the current preset.
        if (visibleBankID && bank.uuid == *visibleBankID && bank.name != favorites) {
            target = bank;
            break;
        }
    }
    if (!target) {
        if (auto current = currentPreset()) {
            for (auto &bank : banks) {
                if (indexOfUid(bank.presetUids(), current->uid)) {
                    target = bank;
                    break;
                }
            }
        }
    }
    if (!target) {
        target = presetsList->bank("User Bank");
    }
    showBank(*target);
    return *target;
}

void PresetsController::selectVisibleCollectionRow()
{
    std::optional<std::size_t> index;
    if (visibleCollectionName) {
        const auto collections = presetsList->presetCollections();
        for (std::size_t i = 0; i < collections.size(); ++i) {
            if (collections[i]->collectionName() == *visibleCollectionName) {
                index = i;
                break;
            }
        }
    }
    if (index) {
        queueSelection(weak_from_this(), banksTableView.get(), *index);
    } else {
        // With no row to mark, the preset list goes back to its top.
        presetsTableView->setContentOffset({0, 0}, false);
    }
}

void PresetsController::selectCurrentPresetRow()
{
    auto collection = visibleCollection();
    auto current = currentPreset();
    std::optional<std::size_t> index;
    if (collection && current) {
        // The current preset may belong to another collection than the visible one; then there is
        // no index and the list scrolls to its top instead of selecting.
        index = indexOfUid(collection->presetUIDs(), current->uid);
    }
    if (index) {
        queueSelection(weak_from_this(), presetsTableView.get(), *index);
    } else {
        presetsTableView->setContentOffset({0, 0}, false);
    }
}

void PresetsController::presetLoadedNotification(const Notification &notification)
{
    // Runs on the posting thread: only reads here; every view change is queued.
    const auto expected = conductor ? std::static_pointer_cast<void>(conductor->announcer()) : nullptr;
    // The observer is registered without a sender filter, so notifications from other senders
    // arrive here too and are dropped by this test. Without a conductor, expected is null and a
    // notification that names a sender is ignored.
    if (notification.object != expected) {
        return;
    }
    const auto found = notification.userInfo.find("preset");
    if (found == notification.userInfo.end()) {
        return;
    }
    // The entry must hold a preset object; a null result ends the handling before any view is
    // touched.
    const auto *preset = found->second.objectAs<TessalyPianoPreset>();
    if (!preset) {
        return;
    }
    updateDescription(*preset);
    std::optional<std::size_t> bankRow;
    std::optional<std::size_t> presetRow;
    if (visibleCollectionName) {
        const auto collections = presetsList->presetCollections();
        for (std::size_t i = 0; i < collections.size(); ++i) {
            if (collections[i]->collectionName() == *visibleCollectionName) {
                bankRow = i;
                // Both rows are taken from the same collections list in one pass, so they agree
                // with each other. A preset outside the visible collection leaves presetRow empty
                // while the bank row is still selected.
                presetRow = indexOfUid(collections[i]->presetUIDs(), preset->uid);
                break;
            }
        }
    }
    // Weak references are taken here and locked inside the queued blocks, so a panel closed in the
    // meantime is not touched.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    std::weak_ptr<UITableView> banks = banksTableView.get();
    std::weak_ptr<UITableView> presets = presetsTableView.get();
    if (bankRow) {
        queueSelection(weak, banks, *bankRow);
    }
    if (presetRow) {
        queueSelection(weak, presets, *presetRow);
    } else {
        DispatchQueue::main().async([weak, presets] {
            auto t = presets.lock();
            if (weak.lock() && t) {
                t->setContentOffset({0, 0}, false);
            }
        });
    }
}

void PresetsController::loadPreset(std::size_t index)
{
    auto collection = visibleCollection();
    // The index is checked against the collection as it is now, so an out-of-range index is
    // ignored. nextPreset and previousPreset find their index in presetUIDs but it is used here on
    // collectionPresets, so the two lists must have the same order.
    if (!conductor || !collection || index >= collection->collectionPresets().size()) {
        return;
    }
    conductor->loadPreset(collection->collectionPresets()[index], false);
}

// Steps one row down and wraps at the end. With 5 presets and the current one at index 4, k
// becomes 5 and the modulo gives 0. If the current preset is missing from this collection, k stays
// 0 and the first preset is loaded.
void PresetsController::nextPreset()
{
    auto collection = visibleCollection();
    if (!collection || collection->collectionPresets().empty()) {
        // An empty collection must leave here, because n would be 0 and is used as the modulus
        // below.
        return;
    }
    const auto n = std::int64_t(collection->collectionPresets().size());
    std::int64_t k = 0;
    if (auto current = currentPreset()) {
        if (auto i = indexOfUid(collection->presetUIDs(), current->uid)) {
            k = std::int64_t(*i) + 1;
        }
    }
    loadPreset(std::size_t(positiveModulo(k, n)));
}

void PresetsController::previousPreset()
{
    auto collection = visibleCollection();
    if (!collection || collection->collectionPresets().empty()) {
        return;
    }
    const auto n = std::int64_t(collection->collectionPresets().size());
    // Starting at -1 means that without a match the last preset is loaded: with 5 presets, -1
    // wraps to 4. The same happens when the current preset is at index 0. The arithmetic is signed
    // so that -1 can exist before the wrap.
    std::int64_t k = -1;
    if (auto current = currentPreset()) {
        if (auto i = indexOfUid(collection->presetUIDs(), current->uid)) {
            k = std::int64_t(*i) - 1;
        }
    }
    loadPreset(std::size_t(positiveModulo(k, n)));
}

void PresetsController::updateReorderButton()
{
    // The order can be changed just in a PresetBank, the one kind of collection moveRow accepts. A
    // null visible collection casts to null and so disables the button as well.
    const bool isBank = dynamic_cast<PresetBank *>(visibleCollection().get()) != nullptr;
    auto button = reorderButton.get();
    button->setEnabled(isBank);
    button->setAlpha(isBank ? 1.0 : 0.333);
}

void PresetsController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto field = presetDescriptionField.get();
    field->delegate = std::dynamic_pointer_cast<UITextViewDelegate>(shared_from_this());
    field->layer()->cornerRadius = 3;
    presetsTableView->separatorColor = UIColor(94.0 / 255, 94.0 / 255, 99.0 / 255, 1);
    auto self = std::dynamic_pointer_cast<PresetsController>(shared_from_this());
    // One controller serves both tables, which is why the data source methods compare the table's
    // address first. The sources are attached before the first refresh below, so that the reload
    // already finds them.
    for (auto table : {banksTableView.get(), presetsTableView.get()}) {
        table->delegate = std::static_pointer_cast<UITableViewDelegate>(self);
        table->dataSource = std::static_pointer_cast<UITableViewDataSource>(self);
        table->layer()->cornerRadius = 3;
        table->layer()->borderWidth = 1;
    }
    const auto banks = presetsList->bankList();
    // The first bank is shown at the start. With no banks the name stays unset, so the preset
    // table has no rows and the reorder button is disabled.
    if (!banks.empty()) {
        showBank(banks.front());
    } else {
        refreshTables();
        updateReorderButton();
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Makes a button callback out of a member function. The callback holds a weak reference, since
    // the button belongs to this controller's view and a strong one could keep the controller
    // alive. The number passed by the button is ignored.
    auto bind = [weak](void (PresetsController::*action)()) {
        return [weak, action](double) {
            if (auto s = std::static_pointer_cast<PresetsController>(weak.lock())) {
                ((*s).*action)();
            }
        };
    };
    reorderButton->callback = bind(&PresetsController::reorderPressed);
    doneEditingButton->callback = bind(&PresetsController::doneEditingPressed);
    cancelEditingButton->callback = bind(&PresetsController::cancelEditingPressed);
    importButton->callback = bind(&PresetsController::importPressed);
    newPresetButton->callback = bind(&PresetsController::newPresetPressed);
    newBankButton->callback = bind(&PresetsController::newBankPressed);
}

void PresetsController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The view can be told that it will appear again without having disappeared, as in a cancelled
    // transition. The test keeps a second observer from being added, which would handle each
    // notification twice.
    if (!observer_) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        observer_ = LocalNotificationCenter::shared().center.addObserver(
            TessalyPianoNotification::presetLoaded, nullptr, [weak](const Notification &n) {
                if (auto self = std::static_pointer_cast<PresetsController>(weak.lock())) {
                    self->presetLoadedNotification(n);
                }
            });
    }
    // While the panel was away it had no observer, so presets loaded or banks changed in that time
    // are caught up with here.
    refreshTables();
    updateDescription(currentPreset());
    updateReorderButton();
}

void PresetsController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    if (observer_) {
        LocalNotificationCenter::shared().center.removeObserver(observer_);
        // Cleared so that the next viewWillAppear registers again; a leftover value would make it
        // skip the registration.
        observer_.reset();
    }
}

void PresetsController::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    UIViewController::touchesBegan(touches, event);
    // A touch outside the text field ends the editing, which also brings the normal buttons back
    // through textViewDidEndEditing.
    view()->endEditing(true);
}

int PresetsController::numberOfRows(UITableView &tableView, int)
{
    if (&tableView == banksTableView.get().get()) {
        return int(presetsList->presetCollections().size());
    }
    auto collection = visibleCollection();
    // Counts presetUIDs, the same list that cellForRow and didSelectRow index, so row numbers mean
    // the same in all three.
    return collection ? int(collection->presetUIDs().size()) : 0;
}

// Returns an empty cell, never null, when a row is out of range or its preset cannot be found,
// since a table view needs a cell for each row it asks about.
std::shared_ptr<UITableViewCell> PresetsController::cellForRow(UITableView &tableView, const IndexPath &indexPath)
{
    const auto row = std::size_t(indexPath.row);
    if (&tableView == banksTableView.get().get()) {
        const auto collections = presetsList->presetCollections();
        auto cell = row < collections.size()
                        ? std::dynamic_pointer_cast<PresetCollectionCell>(tableView.dequeueReusableCell("PresetCollectionCell"))
                        : nullptr;
        if (!cell) {
            return UIView::make<PresetCollectionCell>(CGRect::zero());
        }
        cell->collection = collections[row];
        // A reused cell may still carry the number of another bank, so the text is cleared before
        // it is perhaps set again. These fields must be filled before configureCell, which gets no
        // arguments.
        cell->bankText.reset();
        if (auto bank = dynamic_cast<PresetBank *>(collections[row].get()); bank && bank->midiBankChangeNumber) {
            cell->bankText = std::to_string(*bank->midiBankChangeNumber);
        }
        cell->configureCell();
        cell->delegate = std::dynamic_pointer_cast<PresetCollectionCellDelegate>(shared_from_this());
        return cell;
    }
    auto collection = visibleCollection();
    if (!collection || row >= collection->presetUIDs().size()) {
        return UIView::make<PresetCell>(CGRect::zero());
    }
    auto cell = std::dynamic_pointer_cast<PresetCell>(tableView.dequeueReusableCell("PresetCell"));
    if (!cell) {
        return UIView::make<PresetCell>(CGRect::zero());
    }
    auto preset = presetWithUid(*presetsList, collection->presetUIDs()[row]);
    if (!preset) {
        return UIView::make<PresetCell>(CGRect::zero());
    }
    // Whether a preset is a favourite is decided by its uid being in the favourites bank, not by a
    // flag read from the preset.
    const bool favorite = indexOfUid(presetsList->favoritesBank().presetUids(), preset->uid).has_value();
    std::optional<std::uint8_t> program;
    std::optional<std::uint8_t> bankNumber;
    // Inside a bank the row itself is the program number, so row 5 shows program 5 and no bank
    // number is needed. In other collections the rows mix banks, so both numbers are asked of the
    // manager.
    if (dynamic_cast<PresetBank *>(collection.get())) {
        program = std::uint8_t(row);
    } else {
        program = presetsList->programNumber(*preset);
        bankNumber = presetsList->bankNumber(*preset);
    }
    cell->configureCell(*preset, program, bankNumber, favorite);
    cell->delegate = std::dynamic_pointer_cast<PresetCellDelegate>(shared_from_this());
    return cell;
}

// Stores the new order after the user has dragged a row. The table has already moved the row on
// screen, so no reload of it is needed. Collections that are not banks are left unchanged.
void PresetsController::moveRow(UITableView &, const IndexPath &from, const IndexPath &to)
{
    auto collection = visibleCollection();
    auto bank = dynamic_cast<PresetBank *>(collection.get());
    if (!bank) {
        return;
    }
    const auto s = std::size_t(from.row);
    const auto d = std::size_t(to.row);
    if (s >= bank->presets.size() || d >= bank->presets.size()) {
        return;
    }
    PresetBank copy = *bank;
    auto moved = copy.presets[s];
    copy.presets.erase(copy.presets.begin() + std::ptrdiff_t(s));
    // The target index counts positions after the removal, as table views report it. Moving row 1
    // to 3 in A B C D first leaves A C D, then gives A C D B. Since d is below the old size, it is
    // at most the end of the shortened list and the insert is in range.
    copy.presets.insert(copy.presets.begin() + std::ptrdiff_t(d), moved);
    DiskManager::save(copy);
    presetsList->loadBanks();
}

CGFloat PresetsController::heightForRow(UITableView &, const IndexPath &)
{
    // Rows are 44 points high on a pad and 32 on other devices.
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad ? 44 : 32;
}

void PresetsController::didSelectRow(UITableView &tableView, const IndexPath &indexPath)
{
    view()->endEditing(true);
    if (&tableView == banksTableView.get().get()) {
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(tableView.cellForRow(indexPath));
        if (cell && cell->collection) {
            // This copy keeps the collection alive through showCollection, which reloads the
            // tables; cellForRow may then give the cell's own pointer a new value.
            auto collection = cell->collection;
            showCollection(*collection);
        }
        return;
    }
    if (&tableView != presetsTableView.get().get()) {
        return;
    }
    auto collection = visibleCollection();
    if (!collection || std::size_t(indexPath.row) >= collection->presetUIDs().size() || !conductor) {
        return;
    }
    auto preset = presetWithUid(*presetsList, collection->presetUIDs()[std::size_t(indexPath.row)]);
    auto current = currentPreset();
    // Tapping the preset that is already current does nothing, so its sound is not loaded over
    // again.
    if (preset && (!current || current->uid != preset->uid)) {
        conductor->loadPreset(*preset, false);
    }
}

// Swaps the picture in the table's own drag handle. The handle has no public accessor, so it is
// found by the word "Reorder" in a subview's description; a cell without such a subview stays as
// it is.
void PresetsController::willDisplay(UITableView &, UITableViewCell &cell, const IndexPath &)
{
    for (auto &sub : cell.subviews()) {
        if (sub->description().find("Reorder") == std::string::npos) {
            continue;
        }
        for (auto &inner : sub->subviews()) {
            if (auto image = std::dynamic_pointer_cast<UIImageView>(inner)) {
                image->setImage(UIImage::named("hamburger"));
                image->setContentMode(UIViewContentMode::center);
                CGRect frame = image->frame();
                // Width and height both take the cell's height, so the icon's frame is square: 44
                // by 44 in a 44 point row.
                frame.size.width = cell.bounds().size.height;
                frame.size.height = cell.bounds().size.height;
                image->setFrame(frame);
                break;
            }
        }
        return;
    }
}

// Done and Cancel share the panel with the four other buttons and the two groups are never shown
// together. The text view's begin and end events drive the switch, so ending the editing by any
// route restores the normal buttons.
void PresetsController::setEditingButtons(bool editing)
{
    doneEditingButton->setHidden(!editing);
    cancelEditingButton->setHidden(!editing);
    newPresetButton->setHidden(editing);
    newBankButton->setHidden(editing);
    reorderButton->setHidden(editing);
    importButton->setHidden(editing);
}

void PresetsController::textViewDidBeginEditing(UITextView &) { setEditingButtons(true); }

void PresetsController::textViewDidEndEditing(UITextView &) { setEditingButtons(false); }

void PresetsController::reorderPressed()
{
    auto table = presetsTableView.get();
    // The mode is flipped here and read back below, so the button's look follows the state the
    // table is now in.
    table->setEditing(!table->isEditing(), true);
    table->reloadData();
    auto button = reorderButton.get();
    if (table->isEditing()) {
        button->setTitle("I'M DONE!", {UIControlState::normal});
        button->setTitleColor(UIColor(0, 0, 0, 1), {UIControlState::normal});
        button->setBackgroundColor(UIColor(230.0 / 255, 136.0 / 255, 2.0 / 255, 1));
    } else {
        button->setTitle("Reorder", {UIControlState::normal});
        button->setTitleColor(UIColor(187.0 / 255, 1), {UIControlState::normal});
        button->setBackgroundColor(UIColor(45.0 / 255, 1));
        // Leaving the mode reloads the list and the rows, since moveRow has saved each move
        // without reloading the table. The current preset is then selected again.
        presetsList->loadBanks();
        table->reloadData();
        selectCurrentPresetRow();
    }
}

void PresetsController::doneEditingPressed()
{
    view()->endEditing(true);
    if (auto current = currentPreset()) {
        // Works on a copy in which the description alone changes. The unchanged preset is passed
        // along with it, so that the manager gets both the old and the new state.
        auto copy = *current;
        copy.infoText = presetDescriptionField->text;
        presetsList->overwritePreset(*current, copy);
    }
}

void PresetsController::cancelEditingPressed()
{
    view()->endEditing(true);
    auto current = currentPreset();
    // Typed text is dropped by writing the current preset's description back over it. The fixed
    // text appears when no preset is current.
    presetDescriptionField->text = current ? current->infoText : std::string("Text here");
}

// Saving, editing, import and sharing.

namespace {

void dressPopover(UIViewController &destination, const UIColor &background)
{
    // The controller is null when the destination is not presented as a popover, and then there is
    // nothing to colour.
    if (auto *pop = destination.popoverPresentationController()) {
        pop->backgroundColor = background;
    }
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    // The length test must come first: for a text shorter than the suffix the unsigned subtraction
    // would wrap to a huge position, and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Fills in the destination before it appears. Saving and renaming use the same pop-over class and
// differ in isEditingPreset, which comes back as the second argument of didFinishEditing. Each
// destination gets this controller as its delegate, found by a cast because it implements those
// interfaces too.
void PresetsController::prepare(const UIStoryboardSegue &segue, UIResponder *)
{
    const auto current = currentPreset();
    if (segue.identifier == "SegueToSave") {
        if (auto pop = std::dynamic_pointer_cast<PresetSavePopOver>(segue.destination)) {
            pop->delegate = std::dynamic_pointer_cast<PresetPopOverDelegate>(shared_from_this());
            // Offering the current name means that pressing Save without typing overwrites that
            // preset; typing another name makes a new one.
            pop->presetName = current ? current->name : std::string("New Preset");
            dressPopover(*pop, UIColor(34.0 / 255, 0));
        }
    } else if (segue.identifier == "SegueToEdit") {
        auto pop = std::dynamic_pointer_cast<PresetSavePopOver>(segue.destination);
        // A rename needs a preset to rename, so without a current one the pop-over is left
        // unconfigured.
        if (pop && current) {
            pop->delegate = std::dynamic_pointer_cast<PresetPopOverDelegate>(shared_from_this());
            pop->isEditingPreset = true;
            pop->presetName = current->name;
            dressPopover(*pop, UIColor(34.0 / 255, 0));
        }
    } else if (segue.identifier == "SegueToBankEdit") {
        if (auto editor = std::dynamic_pointer_cast<BankEditorPopOver>(segue.destination)) {
            editor->delegate = std::dynamic_pointer_cast<BankPopOverDelegate>(shared_from_this());
            auto collection = visibleCollection();
            // The editor receives a copy of the visible bank. If the visible collection is not a
            // bank, its bank field is left as it was.
            if (auto bank = dynamic_cast<PresetBank *>(collection.get())) {
                editor->bank = *bank;
            }
            editor->preferredContentSize = CGSize{300, 320};
            dressPopover(*editor, UIColor(0.2, 1));
        }
    }
}

// Takes one of three ways: rename the current preset, overwrite it when the name is unchanged and
// it is stored, or add a new preset. With "Pad" current, entering "Pad" overwrites and "Pad 2"
// adds. The comparison is exact, so "pad" also adds. Each way that reaches the end has set result,
// which is why it can be dereferenced there.
void PresetsController::didFinishEditing(const std::string &presetName, bool isEditing)
{
    const auto current = currentPreset();
    if (!conductor || !current) {
        debugPrint(std::string("didFinishEditing fail - conductor isNil: ") + (conductor ? "false" : "true") +
                   " currentPreset isNil: " + (current ? "false" : "true"));
        return;
    }
    std::optional<TessalyPianoPreset> result;
    // Looked up by uid, because the current preset may be absent from the list. In that case even
    // an unchanged name leads to a new preset.
    const auto stored = presetWithUid(*presetsList, current->uid);
    if (isEditing) {
        const auto renamed = presetsList->renamePreset(*current, presetName);
        if (!renamed) {
            debugPrint("newName was same as old " + presetName);
            return;
        }
        result = *current;
        // The name returned by the manager is used, not the typed one, so the conductor's preset
        // matches what the rename produced.
        result->name = *renamed;
    } else if (presetName == current->name && stored) {
        // The stored preset keeps who it is (uid, description, position, flags, favourite and
        // program change still find it) and takes the sound now playing.
        auto replacement = *stored;
        replacement.setParameterValues(*conductor);
        replacement.version = PresetIdentity::currentBundleVersion();
        presetsList->overwritePreset(*stored, replacement);
        result = replacement;
    } else {
        TessalyPianoPreset record(presetName);
        record.infoText = presetDescriptionField->text;
        record.bankNumber = 0;
        record.programChangeNumber = 0;
        // The sound comes from the conductor's present parameter values, so unsaved changes made
        // while playing go into the new preset.
        record.setParameterValues(*conductor);
        // This is a copy of the bank, so the added preset reaches the disk through the save below,
        // and showBank then reloads the tables.
        auto bank = targetBank();
        if (!indexOfUid(bank.presetUids(), record.uid)) {
            bank.presets.push_back(record);
        }
        DiskManager::save(bank);
        showBank(bank);
        result = record;
    }
    // Set before the reload, because selectCurrentPresetRow finds its row by asking the conductor
    // for the current preset.
    conductor->setCurrentPreset(result);
    presetsList->loadBanks();
    presetsTableView->reloadData();
    selectCurrentPresetRow();
    // The sender and the "preset" key are what presetLoadedNotification checks for, so this
    // panel's own observer updates the description and selection from here.
    LocalNotificationCenter::shared().center.post(TessalyPianoNotification::presetLoaded, conductor->announcer(),
                                                  PropertyList::Dictionary{{"preset", PropertyList::object(*result)}});
}

// Makes a preset with a name not yet taken and stores it in the visible bank, else in "User Bank",
// else in a bank created for it. It is stored even without a conductor, though nothing is loaded
// then.
void PresetsController::newPresetPressed()
{
    TessalyPianoPreset preset(presetsList->uniquePresetName("Init Preset"));
    preset.isUser = true;
    if (conductor) {
        conductor->loadPreset(preset, false);
    }
    const auto banks = presetsList->bankList();
    std::optional<PresetBank> bank;
    for (const auto &b : banks) {
        if (visibleCollectionName && b.name == *visibleCollectionName) {
            bank = b;
            break;
        }
    }
    for (const auto &b : banks) {
        // The test on bank makes this a fallback: it neither replaces the visible bank nor goes
        // past the first "User Bank".
        if (!bank && b.name == "User Bank") {
            bank = b;
        }
    }
    if (!bank) {
        bank = PresetBank();
        bank->name = "User Bank";
        // The number is the count of existing banks, so with 3 banks present the new one gets 3.
        bank->midiBankChangeNumber = std::uint8_t(banks.size());
        bank->canDelete = true;
    }
    // Guards against listing the same uid twice, which would make lookups by uid stop at the first
    // entry.
    if (!indexOfUid(bank->presetUids(), preset.uid)) {
        bank->presets.push_back(preset);
    }
    DiskManager::save(*bank);
    presetsList->addOrReplaceBank(*bank);
    showBank(*bank);
}

void PresetsController::newBankPressed() { showBank(presetsList->createBank("User Bank", true)); }

void PresetsController::importPressed()
{
    auto picker = UIDocumentPickerViewController::make({kUTTypeText}, UIDocumentPickerMode::importMode);
    picker->delegate = std::dynamic_pointer_cast<UIDocumentPickerDelegate>(shared_from_this());
    present(picker, true);
}

// Receives the chosen file and lets the name's ending decide: a bank is imported whole, a preset
// goes into a bank, and other files are ignored.
void PresetsController::documentPicker(UIDocumentPickerViewController &, const std::filesystem::path &url)
{
    const std::string name = url.filename().string();
    if (endsWith(name, DiskManager::bankSuffix)) {
        if (auto bank = presetsList->importBank(url)) {
            showBank(*bank);
        }
        return;
    }
    if (!endsWith(name, DiskManager::presetSuffix)) {
        return;
    }
    const std::string favorites = presetsList->favoritesBank().name;
    auto collection = visibleCollection();
    const auto *visible = dynamic_cast<PresetBank *>(collection.get());
    bool madeImportBank = false;
    std::optional<PresetBank> target;
    // Imports go into the visible bank unless that is the favourites or no bank is visible;
    // "Import Bank" takes them otherwise.
    if (visible && visible->name != favorites) {
        target = *visible;
    } else {
        const auto banks = presetsList->bankList();
        // Must be worked out before bank() is called for the same name, or a bank made by that
        // call would look as if it had been there all along.
        madeImportBank = std::none_of(banks.begin(), banks.end(), [](const PresetBank &b) { return b.name == "Import Bank"; });
        target = presetsList->bank("Import Bank");
    }
    const auto imported = presetsList->importPreset(url, *target);
    if (!imported) {
        // A file that cannot be read leaves no empty bank behind.
        if (madeImportBank) {
            DiskManager::removeItem(DiskManager::bankPath(target->name));
            presetsList->loadBanks();
        }
        return;
    }
    if (conductor) {
        conductor->loadPreset(*imported, false);
    }
    (void)targetBank();
    // targetBank was called for its side effect of choosing and showing a bank. It runs after the
    // load, because its second step looks for the bank that holds the current preset.
    refreshTables();
}

// Preset rows can be edited without exception. A collection row can be edited if it is a bank
// other than the favourites, which is told apart here by uuid, so its name does not matter.
bool PresetsController::canEditRow(UITableView &tableView, const IndexPath &indexPath)
{
    if (&tableView != banksTableView.get().get()) {
        return true;
    }
    const auto collections = presetsList->presetCollections();
    if (std::size_t(indexPath.row) >= collections.size()) {
        return false;
    }
    const auto *bank = dynamic_cast<PresetBank *>(collections[std::size_t(indexPath.row)].get());
    return bank && bank->uuid != presetsList->favoritesBank().uuid;
}

void PresetsController::commitEditingStyle(UITableView &tableView, UITableViewCellEditingStyle style,
                                           const IndexPath &indexPath)
{
    if (style != UITableViewCellEditingStyle::deleteStyle) {
        return;
    }
    const auto row = std::size_t(indexPath.row);
    if (&tableView == banksTableView.get().get()) {
        if (row >= presetsList->presetCollections().size()) {
            return;
        }
        // The bank to delete is taken from the cell, not from a list index, so it is the one the
        // user sees. A row that is not on screen has no cell, and then nothing is deleted.
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(tableView.cellForRow(indexPath));
        if (auto bank = cell ? std::dynamic_pointer_cast<PresetBank>(cell->collection) : nullptr) {
            presetsList->deleteBank(*bank);
            refreshTables();
        }
        return;
    }
    auto collection = visibleCollection();
    if (!collection || row >= collection->presetUIDs().size()) {
        return;
    }
    auto cell = std::dynamic_pointer_cast<PresetCell>(tableView.cellForRow(indexPath));
    // As with banks, the cell's own preset decides what is deleted, and a cell that was never
    // configured with one deletes nothing.
    if (cell && cell->preset) {
        presetsList->deletePreset(*cell->preset);
        presetsList->loadBanks();
        presetsTableView->reloadData();
        selectCurrentPresetRow();
    }
}

// Shares a temporary file and owns its removal: callers write the file, pass its path and must not
// use it once the sheet has closed.
void PresetsController::presentShareSheet(const std::filesystem::path &url)
{
    auto sheet = UIActivityViewController::make({url});
    sheet->excludedActivityTypes = {UIActivityTypes::copyToPasteboard};
    // The result arguments are unused, so the file is removed whether the user shared it or
    // cancelled. The path is captured by value because the handler runs long after this method has
    // returned.
    sheet->completionWithItemsHandler = [url](const std::optional<UIActivityType> &, bool,
                                              const std::vector<std::filesystem::path> &,
                                              const std::optional<NSError> &) {
        try {
            Foundation::FilePersistence::remove(url);
        } catch (const NSError &error) {
            debugPrint("error removing all presets at " + url.string() + " : " + error.localizedDescription());
        }
    };
    // On a pad the sheet is a popover and needs an anchor before it is presented, or UIKit raises
    // an exception. The anchor is an empty rectangle at the centre, for example at 320, 150 in a
    // 640 by 300 view, and the zero direction removes the arrow.
    if (auto *pop = sheet->popoverPresentationController()) {
        const CGRect bounds = view()->bounds();
        pop->sourceView = view();
        pop->sourceRect = CGRect::make(bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2, 0, 0);
        pop->permittedArrowDirections = UIPopoverArrowDirection{0};
    }
    present(sheet, true);
}

// The cells' and the bank editor's actions.

void PresetsController::duplicatePreset()
{
    const auto current = currentPreset();
    if (!current) {
        return;
    }
    auto bank = targetBank();
    // The duplicate is added to this local copy of the bank, hence the save below. When no copy is
    // made nothing is written, though targetBank may already have switched the visible bank.
    const auto copy = bank.duplicatePreset(*current);
    if (!copy) {
        return;
    }
    DiskManager::save(bank);
    conductor->loadPreset(*copy, false);
    presetsList->loadBanks();
    presetsTableView->reloadData();
    selectCurrentPresetRow();
}

// The segue runs prepare, which marks the pop-over as editing; the new name then arrives in
// didFinishEditing.
void PresetsController::editPreset() { performSegue("SegueToEdit", this); }

void PresetsController::sharePreset()
{
    const auto current = currentPreset();
    if (!current) {
        return;
    }
    // The file exists for the share sheet, whose completion handler removes it.
    if (auto url = DiskManager().saveTemporaryPreset(*current)) {
        presentShareSheet(*url);
    } else {
        debugPrint("Share failed");
    }
}

void PresetsController::favoritePreset()
{
    const auto current = currentPreset();
    if (!current) {
        return;
    }
    (void)presetsList->toggleFavorite(*current);
    // The reload refreshes the favourite marks of the cells, and also the rows themselves when the
    // favourites are the visible collection.
    presetsList->loadBanks();
    presetsTableView->reloadData();
    selectCurrentPresetRow();
}

// The cell serves just the log line. The bank handed to the editor is the visible one, which
// prepare picks up.
void PresetsController::editBank(PresetCollectionCell &cell)
{
    debugPrint("bankEdit " + (cell.collection ? cell.collection->collectionName() : std::string("no name in collection")) +
               " - use presetsList.renameBank(bank)");
    performSegue("SegueToBankEdit", this);
}

void PresetsController::shareBank()
{
    auto collection = visibleCollection();
    const auto *bank = dynamic_cast<PresetBank *>(collection.get());
    // A collection that is not a bank has no bank file to share, so the request is dropped.
    if (!bank) {
        return;
    }
    if (auto url = DiskManager().saveTemporaryBank(*bank)) {
        presentShareSheet(*url);
    } else {
        debugPrint("Share bank failed");
    }
}

// The file path is derived from the bank's name, so a rename means writing a second file and
// removing the first. The copy differs from the old bank in its name alone, so its uuid and
// presets carry over.
void PresetsController::renameBank(const PresetBank &bank, const std::string &name)
{
    const std::string oldName = bank.name;
    const std::string newName = presetsList->uniqueBankName(name);
    auto renamed = bank;
    renamed.name = newName;
    // The new file first: the names differ, so the bank is never without a file.
    DiskManager::save(renamed);
    DiskManager::removeItem(DiskManager::bankPath(oldName));
    presetsList->loadBanks();
    debugPrint("did rename bank " + oldName + " to " + newName);
    presetsList->loadBanks();
    banksTableView->reloadData();
    selectVisibleCollectionRow();
}

namespace {

// Builds the panel's views by hand and fills the controller's outlets, which viewDidLoad and the
// table methods depend on. At 640 by 300 the bank list is 212 wide, the presets start at x 224,
// the description lies below them from y 198 to 252, and the buttons start at y 260.
std::shared_ptr<UIView> presetsView(UIViewController &owner, CGSize size)
{
    auto &screen = dynamic_cast<PresetsController &>(owner);
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    root->setBackgroundColor(UIColor(0.157, 0.157, 0.165, 1));
    // Returns the view with its own type, so it can be created, added and stored in an outlet of
    // that type in one step.
    auto add = [&](auto view) {
        root->addSubview(view);
        return view;
    };
    const CGFloat bankWidth = size.width * 0.35, buttonsTop = size.height - 40;
    // A panel too low to hold the description under the presets (the phone's) puts it beside them.
    const bool low = size.height < 200;
    const CGFloat listHeight = buttonsTop - 16;
    // There the lists are as wide as their rows are laid out for.
    const CGRect banksFrame = low ? CGRect::make(8, 8, 220, listHeight) : CGRect::make(8, 8, bankWidth - 12, listHeight);
    const CGRect presetsFrame = low ? CGRect::make(banksFrame.maxX() + 4, 8, 320, listHeight)
                                    : CGRect::make(bankWidth, 8, size.width - bankWidth - 8, buttonsTop - 76);
    auto banks = add(UIView::decode<UITableView>(NSCoder{banksFrame, {}}));
    // The identifiers here must match the ones cellForRow dequeues with, or its rows turn out
    // empty.
    banks->registerPrototype("PresetCollectionCell", [] { return PresetCollectionCell::makePrototype(); });
    auto presets = add(UIView::decode<UITableView>(NSCoder{presetsFrame, {}}));
    presets->registerPrototype("PresetCell", [] { return PresetCell::makePrototype(); });
    screen.banksTableView = banks;
    screen.presetsTableView = presets;
    // In the low layout the presets end at x 552, so the description starts at 558 and takes the
    // remaining width up to 8 points from the right edge. The panel must therefore be wider than
    // 566 points.
    const CGRect textFrame = low ? CGRect::make(presetsFrame.maxX() + 6, 8, size.width - presetsFrame.maxX() - 14, listHeight)
                                 : CGRect::make(bankWidth, buttonsTop - 62, size.width - bankWidth - 8, 54);
    auto text = add(UIView::decode<UITextView>(NSCoder{textFrame, {}}));
    screen.presetDescriptionField = text;
    // Six equal columns between margins of 8: at a width of 640 each is 104, so a button is 98
    // wide and the last one starts at x 528.
    const CGFloat w = (size.width - 16) / 6;
    // The first argument is a null pointer that carries a type and is never read; it selects the
    // button class to create.
    auto button = [&](auto *type, int column, const char *title) {
        using T = std::remove_pointer_t<decltype(type)>;
        auto b = add(UIView::decode<T>(NSCoder{CGRect::make(8 + column * w, buttonsTop, w - 6, 32), {}}));
        b->setTitle(std::string(title), {UIControlState::normal});
        return b;
    };
    screen.newBankButton = button(static_cast<PresetUIButton *>(nullptr), 0, "New Bank");
    screen.importButton = button(static_cast<SynthUIButton *>(nullptr), 1, "Import");
    screen.reorderButton = button(static_cast<SynthUIButton *>(nullptr), 2, "Reorder");
    screen.newPresetButton = button(static_cast<PresetUIButton *>(nullptr), 3, "New Preset");
    auto done = button(static_cast<PresetUIButton *>(nullptr), 4, "Done");
    auto cancel = button(static_cast<PresetUIButton *>(nullptr), 5, "Cancel");
    // Matches the state setEditingButtons(false) gives, so the two stay hidden until editing of
    // the description begins.
    done->setHidden(true);
    cancel->setHidden(true);
    screen.doneEditingButton = done;
    screen.cancelEditingButton = cancel;
    return root;
}

// The size is captured by value, since the view builder runs later, when a controller is made. The
// segue identifiers must be the same strings that prepare compares and performSegue uses.
SceneDefinition presetsScene(CGSize size)
{
    return {[](const NSCoder &c) -> std::shared_ptr<UIViewController> { return UIViewController::decode<PresetsController>(c); },
            [size](UIViewController &owner) { return presetsView(owner, size); },
            {{"SegueToSave", "PresetsPanel", "PresetSavePopOver", UIStoryboardSegueStyle::popover},
             {"SegueToEdit", "PresetsPanel", "PresetSavePopOver", UIStoryboardSegueStyle::popover},
             {"SegueToBankEdit", "PresetsPanel", "BankEditorPopOver", UIStoryboardSegueStyle::popover}}};
}

} // namespace

// Registers the same controller twice, with a size for each layout; 300 is above the limit of 200,
// so the first gets the description below the presets. The two pop-overs must be registered under
// the names that the segues give as their destinations.
void registerPresetsPanelScenes()
{
    TessalyPianoImages::registerAll();
    UIStoryboard::registerScene("PresetsPanel", "PresetsController", presetsScene({640, 300}));
    UIStoryboard::registerScene("PresetsPanel", "iPhonePresetsController", presetsScene(scenes::phonePanelSize));
    UIStoryboard::registerScene("PresetsPanel", "BankEditorPopOver", BankEditorPopOver::scene());
    UIStoryboard::registerScene("PresetsPanel", "PresetSavePopOver", PresetSavePopOver::scene());
}
