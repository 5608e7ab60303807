/*
 * Keeps scenes in a process-wide table and makes controllers, root views and segues from them. A
 * storyboard needs a registered scene before `make` accepts its name. `instantiateViewController`
 * marks the controller with its storyboard and identifier, and `buildSceneView` uses that
 * identifier to find the scene again. Building the views and waking them are separate steps, and
 * lookups of an unknown name raise.
 */
#include "Platform/UIKit/UIStoryboard.hpp"

#include "Platform/UIKit/TypeName.hpp"

#include <map>

namespace {
// A static inside the function is built on first call, so registrations made during static
// initialisation find a working table.
std::map<std::string, std::map<std::string, SceneDefinition>> &scenes()
{
    static std::map<std::string, std::map<std::string, SceneDefinition>> all;
    return all;
}

void awakeDecoded(UIView &view)
{
    if (view.wasDecoded()) {
        view.awakeFromNib();
    }
    // The list is copied because `awakeFromNib` may add or remove subviews during the walk. Views
    // that were not decoded are still descended into, as they may hold decoded ones.
    for (const auto &sub : std::vector(view.subviews())) {
        awakeDecoded(*sub);
    }
}
} // namespace

std::shared_ptr<UIStoryboard> UIStoryboard::make(const std::string &name, const Bundle *)
{
    if (!scenes().count(name)) {
        NSException::raise(NSInvalidArgumentException, "Could not find a storyboard named '" + name + "'");
    }
    return std::make_shared<UIStoryboard>(name);
}

void UIStoryboard::registerScene(const std::string &storyboard, const std::string &identifier, SceneDefinition scene)
{
    // Registering the same pair again replaces the earlier scene.
    scenes()[storyboard][identifier] = std::move(scene);
}

void UIStoryboard::unregisterScene(const std::string &storyboard, const std::string &identifier)
{
    auto it = scenes().find(storyboard);
    if (it == scenes().end()) {
        return;
    }
    it->second.erase(identifier);
    // Dropping an emptied storyboard lets `make` take the presence of a name as proof of at least
    // one scene.
    if (it->second.empty()) {
        scenes().erase(it);
    }
}

namespace {
// The reference points into the table and holds only until that scene is unregistered or replaced.
// The code relies on `raise` not returning, since the iterators are dereferenced right after the
// checks.
const SceneDefinition &scene(const std::string &storyboard, const std::string &identifier)
{
    auto board = scenes().find(storyboard);
    if (board == scenes().end()) {
        NSException::raise(NSInvalidArgumentException, "Could not find a storyboard named '" + storyboard + "'");
    }
    auto it = board->second.find(identifier);
    if (it == board->second.end()) {
        NSException::raise(NSInvalidArgumentException, "Storyboard '" + storyboard +
                                                           "' doesn't contain a view controller with identifier '" +
                                                           identifier + "'");
    }
    return it->second;
}
} // namespace

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewController(const std::string &identifier)
{
    const SceneDefinition &def = scene(name_, identifier);
    NSCoder coder;
    auto controller = def.makeController ? def.makeController(coder) : UIViewController::decode(coder);
    if (!controller) {
        NSException::raise(NSInternalInconsistencyException,
                           "scene '" + identifier + "' of storyboard '" + name_ + "' made no view controller");
    }
    // `shared_from_this` needs the storyboard to be owned by a `shared_ptr`, as one from `make`
    // is.
    controller->storyboard_ = shared_from_this();
    controller->sceneIdentifier_ = identifier;
    return controller;
}

const SegueDefinition &UIStoryboard::segue(const std::string &sceneID, const std::string &identifier) const
{
    const SceneDefinition &def = scene(name_, sceneID);
    // The first match wins when identifiers repeat.
    for (const auto &s : def.segues) {
        if (s.identifier == identifier) {
            return s;
        }
    }
    NSException::raise(NSInvalidArgumentException, "Scene '" + sceneID + "' of storyboard '" + name_ +
                                                       "' has no segue with identifier '" + identifier + "'");
}

std::shared_ptr<UIView> UIStoryboard::buildSceneView(UIViewController &controller)
{
    const SceneDefinition &def = scene(name_, controller.sceneIdentifier_);
    return def.buildView ? def.buildView(controller) : nullptr;
}

void UIStoryboard::awakeScene(UIViewController &controller)
{
    // Wakes only a view that already exists; reading the field directly does not load one.
    if (controller.view_) {
        awakeDecoded(*controller.view_);
    }
    controller.awakeFromNib();
}

void UIStoryboard::raiseWrongClass(const std::string &identifier, const std::string &actual, const std::string &wanted) const
{
    NSException::raise(NSInvalidArgumentException, "Scene '" + identifier + "' of storyboard '" + name_ + "' is a " +
                                                        actual + ", not a " + wanted);
}
