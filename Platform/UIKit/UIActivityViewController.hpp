#pragma once

// The share sheet and the document picker: controllers that tests finish, pick from or cancel.

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/UIViewController.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Where a shared item went.
using UIActivityType = std::string;
namespace UIActivityTypes {
inline const UIActivityType copyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
inline const UIActivityType mail = "com.apple.UIKit.activity.Mail";
inline const UIActivityType airDrop = "com.apple.UIKit.activity.AirDrop";
inline const UIActivityType saveToFiles = "com.apple.DocumentManagerUICore.SaveToFiles";
} // namespace UIActivityTypes

class UIActivityViewController : public UIViewController {
  public:
    using Completion = std::function<void(const std::optional<UIActivityType> &activityType, bool completed,
                                          const std::vector<std::filesystem::path> &returnedItems,
                                          const std::optional<NSError> &error)>;
    /// Items are file URLs, as paths.
    static std::shared_ptr<UIActivityViewController> make(std::vector<std::filesystem::path> activityItems,
                                                          std::vector<std::string> applicationActivities = {});
    const std::vector<std::filesystem::path> &activityItems() const { return items_; }
    std::vector<UIActivityType> excludedActivityTypes;
    Completion completionWithItemsHandler;

    /// Tests: the sheet ends, with a choice or none; the handler runs, then the sheet goes away.
    void finish(const std::optional<UIActivityType> &activityType, bool completed);

  private:
    std::vector<std::filesystem::path> items_;
};

enum class UIDocumentPickerMode : int { importMode = 0, open = 1, exportToService = 2, moveToService = 3 };
/// The plain-text document type.
inline const std::string kUTTypeText = "public.text";

class UIDocumentPickerViewController;

class UIDocumentPickerDelegate {
  public:
    virtual ~UIDocumentPickerDelegate() = default;
    virtual void documentPicker(UIDocumentPickerViewController &controller, const std::filesystem::path &url) = 0;
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController &) {}
};

class UIDocumentPickerViewController : public UIViewController {
  public:
    static std::shared_ptr<UIDocumentPickerViewController> make(std::vector<std::string> documentTypes,
                                                                UIDocumentPickerMode mode);
    const std::vector<std::string> &documentTypes() const { return types_; }
    UIDocumentPickerMode mode() const { return mode_; }
    std::weak_ptr<UIDocumentPickerDelegate> delegate;

    /// Tests: the user picks a file, or gives up; the picker goes away first.
    void pick(const std::filesystem::path &url);
    void cancel();

  private:
    std::vector<std::string> types_;
    UIDocumentPickerMode mode_ = UIDocumentPickerMode::importMode;
};
