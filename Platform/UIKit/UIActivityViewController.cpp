/*
 * Builds the share sheet and the document picker and reports how each one ended. The two differ in
 * order: the sheet calls its completion handler and then dismisses itself, while the picker
 * dismisses itself before telling its delegate.
 */
#include "Platform/UIKit/UIActivityViewController.hpp"

std::shared_ptr<UIActivityViewController> UIActivityViewController::make(std::vector<std::filesystem::path> activityItems,
                                                                         std::vector<std::string>)
{
    auto sheet = UIViewController::make<UIActivityViewController>();
    sheet->items_ = std::move(activityItems);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::popover);
    return sheet;
}

void UIActivityViewController::finish(const std::optional<UIActivityType> &activityType, bool completed)
{
    // The handler or the dismissal may drop the last other reference to the sheet; this one keeps
    // it alive until the function returns.
    auto keep = shared_from_this();
    if (completionWithItemsHandler) {
        completionWithItemsHandler(activityType, completed, {}, std::nullopt);
    }
    dismiss(true);
}

std::shared_ptr<UIDocumentPickerViewController> UIDocumentPickerViewController::make(std::vector<std::string> documentTypes,
                                                                                    UIDocumentPickerMode mode)
{
    auto picker = UIViewController::make<UIDocumentPickerViewController>();
    picker->types_ = std::move(documentTypes);
    picker->mode_ = mode;
    return picker;
}

void UIDocumentPickerViewController::pick(const std::filesystem::path &url)
{
    auto keep = shared_from_this();
    dismiss(true);
    // The delegate is held weakly, so once it is gone the picker closes without reporting the
    // choice.
    if (auto d = delegate.lock()) {
        d->documentPicker(*this, url);
    }
}

void UIDocumentPickerViewController::cancel()
{
    auto keep = shared_from_this();
    dismiss(true);
    if (auto d = delegate.lock()) {
        d->documentPickerWasCancelled(*this);
    }
}
