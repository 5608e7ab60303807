/*
 * Checks the preset and bank cells and the bank editor pop-over by building them, driving their
 * buttons and selection, and reading back text, colours, visibility and snapshots. One journal
 * type serves as delegate for both cells and the pop-over and turns every callback into a line of
 * text, so a single comparison shows which actions arrived and in what order. The cells are tested
 * without a window. The pop-over needs a window, a presenting host and a manual clock, and the
 * main queue is drained after it is presented and before its closing is checked.
 */
#include "TessalyPiano/Panels/PresetCells.hpp"

#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"

#include <gtest/gtest.h>

namespace {
// Red, green and blue are given on the 0 to 255 scale, alpha from 0 to 1. Each channel may be off
// by one step of 255, so an expected 62 accepts about 61 to 63. A missing colour never matches.
bool near(const std::optional<UIColor> &c, double r, double g, double b, double a)
{
    if (!c) {
        return false;
    }
    const CGColor &x = c->cgColor();
    const double t = 1.0 / 255;
    return std::abs(x.red - r / 255) <= t && std::abs(x.green - g / 255) <= t && std::abs(x.blue - b / 255) <= t &&
           std::abs(x.alpha - a) <= t;
}

// Returns the base type so that one table of cases can hold banks, an automatic collection and a
// null pointer.
std::shared_ptr<PresetCollection> bankNamed(const std::string &name)
{
    auto bank = std::make_shared<PresetBank>();
    bank->name = name;
    return bank;
}

struct Journal : PresetCellDelegate, PresetCollectionCellDelegate, BankPopOverDelegate {
    std::vector<std::string> lines;
    void duplicatePreset() override { lines.push_back("duplicate"); }
    void editPreset() override { lines.push_back("edit"); }
    void sharePreset() override { lines.push_back("share"); }
    void favoritePreset() override { lines.push_back("favourite"); }
    void editBank(PresetCollectionCell &) override { lines.push_back("edit bank"); }
    void shareBank() override { lines.push_back("share bank"); }
    // Records the name the bank still carries when the callback arrives, then the new one: "Keys →
    // Pads" also shows that the editor hands the bank over unrenamed.
    void renameBank(const PresetBank &bank, const std::string &name) override { lines.push_back(bank.name + " → " + name); }
};
} // namespace

TEST(PresetCell, LabelCarriesTheNumbersItIsGiven)
{
    // The icon check below compares against images looked up by name, so the drawings are
    // registered first.
    TessalyPianoImages::registerAll();
    struct Case {
        std::optional<std::uint8_t> program, bank;
        bool favourite;
        std::string text;
    } cases[] = {
        {5, 2, true, "2 \u25B8 5: Grand"},
        {5, std::nullopt, false, "5: Grand"},
        {std::nullopt, std::nullopt, false, "Grand"},
    };
    for (const auto &c : cases) {
        // A new cell for each case, so no label or icon can be left over from the case before.
        auto cell = PresetCell::makePrototype();
        cell->awakeFromNib();
        cell->configureCell(TessalyPianoPreset("Grand"), c.program, c.bank, c.favourite);
        EXPECT_EQ(cell->presetNameLabel->text, c.text);
        EXPECT_EQ(cell->favoriteButton->image({UIControlState::normal}), UIImage::named(c.favourite ? "sx_favfilled" : "sx_fav"));
        EXPECT_EQ(cell->preset->name, "Grand");
    }
}

TEST(PresetCell, SelectionShowsButtonsOnAnOpaqueBackgroundAndKeepsTheirColours)
{
    auto cell = PresetCell::makePrototype();
    cell->awakeFromNib();
    cell->configureCell(TessalyPianoPreset("Grand"), 1, std::nullopt, false);
    const auto kept = cell->duplicateButton->backgroundColor();
    // Without this, two missing colours would compare equal below and the test would prove
    // nothing.
    ASSERT_TRUE(kept);
    cell->setSelected(true, false);
    EXPECT_TRUE(near(cell->backgroundColor(), 62, 62, 67, 1));
    EXPECT_FALSE(cell->cellButtons->isHidden());
    for (auto *b : {&cell->duplicateButton, &cell->renameButton, &cell->shareButton}) {
        EXPECT_EQ((*b)->backgroundColor(), kept);
    }
    EXPECT_TRUE(cell->writePNG("snapshots/panels/PresetCell-selected.png", 2));
    cell->setSelected(false, false);
    // Alpha 0 makes the unselected background invisible, but its three colour channels are still
    // compared.
    EXPECT_TRUE(near(cell->backgroundColor(), 65, 70, 77, 0));
    EXPECT_TRUE(cell->cellButtons->isHidden());
    for (auto *b : {&cell->duplicateButton, &cell->renameButton, &cell->shareButton}) {
        EXPECT_EQ((*b)->backgroundColor(), kept);
    }
    EXPECT_EQ(cell->presetNameLabel->textColor, UIColor::white());
    EXPECT_TRUE(cell->writePNG("snapshots/panels/PresetCell.png", 2));
}

TEST(PresetCell, ButtonsReachTheDelegateOrNothing)
{
    auto cell = PresetCell::makePrototype();
    cell->awakeFromNib();
    cell->duplicatePressed(); // no delegate: nothing
    auto journal = std::make_shared<Journal>();
    cell->delegate = journal;
    // The order of this list is the order of the expected lines. configureCell was not called on
    // this cell, so the presses must reach the delegate without it.
    for (auto *b : {&cell->duplicateButton, &cell->renameButton, &cell->shareButton, &cell->favoriteButton}) {
        (*b)->sendActions({UIControlEvents::touchUpInside});
    }
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"duplicate", "edit", "share", "favourite"}));
}

TEST(PresetCollectionCell, LabelsAndButtonsByCollection)
{
    struct Case {
        const char *name;
        std::shared_ptr<PresetCollection> collection;
        std::optional<std::string> bankText;
        std::string label;
        bool editShown, shareShown;
    } cases[] = {
        {"numbered bank", bankNamed("Keys"), "3", "3: Keys", true, true},
        {"All", std::make_shared<AutomaticPresetCollection>("All", std::vector<TessalyPianoPreset>{}, 0), std::nullopt,
         "All", false, false},
        {"favourites", bankNamed("Favorites"), std::nullopt, "Favorites", false, true},
        {"none", nullptr, std::nullopt, "No collection defined in cell", false, false},
    };
    // The favourites case is an ordinary bank that differs from the numbered one only in its name
    // and its missing bankText; that is enough to hide the edit button while sharing stays. The
    // automatic collection and the null one offer neither.
    for (const auto &c : cases) {
        auto cell = PresetCollectionCell::makePrototype();
        cell->awakeFromNib();
        cell->collection = c.collection;
        cell->bankText = c.bankText;
        // Builds the label from the two fields set just before: "3" and "Keys" give "3: Keys", and
        // without a bankText the name stands alone.
        cell->configureCell();
        EXPECT_EQ(cell->nameLabel->text, c.label) << c.name;
        EXPECT_TRUE(cell->editButton->isHidden() && cell->shareButton->isHidden()) << c.name << ": nothing unselected";
        cell->setSelected(true, false);
        EXPECT_EQ(!cell->editButton->isHidden(), c.editShown) << c.name;
        EXPECT_EQ(!cell->shareButton->isHidden(), c.shareShown) << c.name;
        EXPECT_EQ(cell->nameLabel->textColor, UIColor::white());
        EXPECT_TRUE(near(cell->backgroundColor(), 62, 62, 67, 1));
        cell->setSelected(false, false);
        // Unlike the preset cell, whose label stays white, this label goes back to grey when
        // deselected.
        EXPECT_TRUE(near(cell->nameLabel->textColor, 187, 187, 187, 1)) << c.name;
        EXPECT_TRUE(near(cell->backgroundColor(), 65, 70, 77, 0));
    }
    auto cell = PresetCollectionCell::makePrototype();
    cell->awakeFromNib();
    cell->collection = bankNamed("Keys");
    auto journal = std::make_shared<Journal>();
    cell->delegate = journal;
    cell->setSelected(true, false);
    cell->shareButton->sendActions({UIControlEvents::touchUpInside});
    cell->editButton->sendActions({UIControlEvents::touchUpInside});
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"share bank", "edit bank"}));
    EXPECT_TRUE(cell->writePNG("snapshots/panels/PresetCollectionCell-selected.png", 2));
}

namespace {
// Members are built from top to bottom and destroyed in reverse, so the manual clock exists before
// the window and outlives it.
struct EditorScreen {
    ManualClock clock;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 300));
    std::shared_ptr<UIViewController> host = UIViewController::make();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    EditorScreen()
    {
        // Must come before open(), which instantiates the scene by the same two names.
        UIStoryboard::registerScene("PresetsPanel", "BankEditorPopOver", BankEditorPopOver::scene());
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<BankEditorPopOver> open(std::optional<PresetBank> bank)
    {
        auto editor = UIStoryboard::make("PresetsPanel")->instantiateViewController<BankEditorPopOver>("BankEditorPopOver");
        // Bank and delegate are set before presenting; by the time open() returns, the name field
        // is already filled from the bank.
        editor->bank = std::move(bank);
        editor->delegate = journal;
        host->present(editor, true);
        DispatchQueue::runMainUntilIdle();
        return editor;
    }
};
} // namespace

TEST(BankEditorPopOver, SavesTheFieldsNameOrUnnamedAndCloses)
{
    struct Case {
        std::optional<std::string> typed;
        std::string reported;
    } cases[] = {{std::string("Pads"), "Keys → Pads"}, {std::string(""), "Keys → Unnamed"}, {std::nullopt, "Keys → Unnamed"}};
    for (const auto &c : cases) {
        // A new screen for each case keeps the journal empty at the start, so exactly one line is
        // expected. An empty field and one without text both end as "Unnamed".
        EditorScreen s;
        PresetBank keys;
        keys.name = "Keys";
        auto editor = s.open(keys);
        EXPECT_EQ(editor->nameTextField->text, "Keys");
        EXPECT_EQ(editor->popupView->layer()->cornerRadius, 6);
        editor->nameTextField->text = c.typed;
        // Only the start of a touch is sent. The save button below acts on that alone, with no
        // touchesEnded.
        editor->deleteButton->touchesBegan({UITouch::make(editor->deleteButton.get(), {5, 5})}, nullptr);
        EXPECT_EQ(s.host->presentedViewController(), editor) << "delete does nothing";
        editor->saveButton->touchesBegan({UITouch::make(editor->saveButton.get(), {5, 5})}, nullptr);
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(s.journal->lines, std::vector<std::string>{c.reported});
        EXPECT_FALSE(s.host->presentedViewController());
    }
}

TEST(BankEditorPopOver, WithoutABankSaveDoesNothingAndCancelCloses)
{
    EditorScreen s;
    auto editor = s.open(std::nullopt);
    EXPECT_EQ(editor->nameTextField->text, "no bank set for popover");
    EXPECT_TRUE(s.window->writePNG("snapshots/panels/BankEditorPopOver.png", 2));
    // With no bank there is nothing to rename: save must neither report the placeholder text as a
    // name nor close the pop-over. The empty journal at the end covers cancel as well.
    editor->saveButton->touchesBegan({UITouch::make(editor->saveButton.get(), {5, 5})}, nullptr);
    EXPECT_EQ(s.host->presentedViewController(), editor);
    editor->cancelButton->touchesBegan({UITouch::make(editor->cancelButton.get(), {5, 5})}, nullptr);
    DispatchQueue::runMainUntilIdle();
    EXPECT_FALSE(s.host->presentedViewController());
    EXPECT_TRUE(s.journal->lines.empty());
}
