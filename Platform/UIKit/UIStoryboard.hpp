#pragma once

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/TypeName.hpp"
#include "Platform/UIKit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class Bundle;

enum class UIStoryboardSegueStyle { present, popover };

struct SegueDefinition {
    std::string identifier;
    std::string destinationStoryboard;
    std::string destination;
    UIStoryboardSegueStyle style = UIStoryboardSegueStyle::present;
};

/// A scene in code: how to make its controller and build its views.
struct SceneDefinition {
    std::function<std::shared_ptr<UIViewController>(const NSCoder &)> makeController;
    /// Makes the scene's views (with `UIView::decode`), connects the outlets, sets the
    /// inspectable values and returns the root view.
    std::function<std::shared_ptr<UIView>(UIViewController &)> buildView;
    std::vector<SegueDefinition> segues;
};

/// Scenes by (storyboard, identifier), registered once per process.
class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
  public:
    /// Raises for a storyboard with no scenes.
    static std::shared_ptr<UIStoryboard> make(const std::string &name, const Bundle *bundle = nullptr);
    static void registerScene(const std::string &storyboard, const std::string &identifier, SceneDefinition scene);
    static void unregisterScene(const std::string &storyboard, const std::string &identifier);

    const std::string &name() const { return name_; }
    /// Raises for an unknown identifier; the view is not loaded.
    std::shared_ptr<UIViewController> instantiateViewController(const std::string &identifier);
    /// Also raises when the scene's controller is not a `T`.
    template <class T> std::shared_ptr<T> instantiateViewController(const std::string &identifier)
    {
        auto c = instantiateViewController(identifier);
        auto typed = std::dynamic_pointer_cast<T>(c);
        if (!typed) {
            raiseWrongClass(identifier, c->className(), typeName(typeid(T)));
        }
        return typed;
    }

    /// Raises when the scene has no segue of that identifier.
    const SegueDefinition &segue(const std::string &scene, const std::string &identifier) const;

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}

  private:
    friend class UIViewController;
    std::shared_ptr<UIView> buildSceneView(UIViewController &controller);
    /// `awakeFromNib` on every decoded view of the controller's view, pre-order, then on it.
    static void awakeScene(UIViewController &controller);
    [[noreturn]] void raiseWrongClass(const std::string &identifier, const std::string &actual,
                                      const std::string &wanted) const;
    std::string name_;
};

/// A weak reference a scene connects, with its name for the message when it is not.
template <class T> class UIOutlet {
  public:
    UIOutlet(std::string name, std::string owner = {}) : name_(std::move(name)), owner_(std::move(owner)) {}
    UIOutlet &operator=(const std::shared_ptr<T> &object)
    {
        object_ = object;
        return *this;
    }
    bool isConnected() const { return !object_.expired(); }
    /// Raises when not connected.
    std::shared_ptr<T> get() const
    {
        auto p = object_.lock();
        if (!p) {
            NSException::raise(NSInternalInconsistencyException,
                               "outlet " + name_ + (owner_.empty() ? "" : " of " + owner_) + " is not connected");
        }
        return p;
    }
    T *operator->() const { return get().get(); }
    T &operator*() const { return *get(); }
    const std::string &name() const { return name_; }

  private:
    std::string name_;
    std::string owner_;
    std::weak_ptr<T> object_;
};
