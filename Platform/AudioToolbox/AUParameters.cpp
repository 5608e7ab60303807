/*
 * Stores parameters in a tree and carries each change through it. Setting a value saves it, calls
 * the nearest implementor observer, then calls the registered observers from the parameter up to
 * the root. Groups own their children, while children point back weakly, and callbacks are found
 * by walking those back links. Every node has its own mutex for its callbacks and observer list;
 * it is released before a callback runs or the walk moves up. Trees are built from the leaves:
 * children must exist before createGroup or createTree links them.
 */
#include "Platform/AudioToolbox/AUParameters.hpp"

#include "Platform/Foundation/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace {
// Starts at 1 because store passes 0 to mean that no originator is excluded. One counter serves
// all nodes, so a token names one observer in the whole tree and can be compared at any level.
std::atomic<AUParameterObserverToken> nextToken{1};
}

AUParameterNode::AUParameterNode(std::string identifier, std::string displayName)
    : identifier_(std::move(identifier)), displayName_(std::move(displayName))
{
}

std::string AUParameterNode::keyPath() const
{
    std::string path = identifier_;
    // Stops at the node that has no parent, so the root's identifier is left out: a parameter
    // "pitch" in group "osc" of a tree gives "osc.pitch".
    for (auto node = parent(); node && node->parent(); node = node->parent()) {
        path = node->identifier() + "." + path;
    }
    return path;
}

AUParameterObserverToken AUParameterNode::tokenByAddingParameterObserver(AUParameterObserver observer)
{
    const AUParameterObserverToken token = nextToken.fetch_add(1);
    std::lock_guard lock(mutex_);
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void AUParameterNode::removeParameterObserver(AUParameterObserverToken token)
{
    std::lock_guard lock(mutex_);
    // An unknown token removes nothing. A notification already under way works on its own copy of
    // the list and may still call the removed observer.
    std::erase_if(observers_, [token](const auto &entry) { return entry.first == token; });
}

void AUParameterNode::setImplementorValueObserver(AUImplementorValueObserver observer)
{
    std::lock_guard lock(mutex_);
    // An empty function is stored as null, so clearing a callback makes the lookup continue to the
    // ancestors instead of finding something that cannot be called.
    valueObserver_ = observer ? std::make_shared<const decltype(observer)>(std::move(observer)) : nullptr;
}

void AUParameterNode::setImplementorValueProvider(AUImplementorValueProvider provider)
{
    std::lock_guard lock(mutex_);
    valueProvider_ = provider ? std::make_shared<const decltype(provider)>(std::move(provider)) : nullptr;
}

void AUParameterNode::setImplementorStringFromValueCallback(AUImplementorStringFromValueCallback callback)
{
    std::lock_guard lock(mutex_);
    stringFromValue_ = callback ? std::make_shared<const decltype(callback)>(std::move(callback)) : nullptr;
}

AUImplementorValueObserver AUParameterNode::implementorValueObserver() const
{
    std::lock_guard lock(mutex_);
    // Reports what is set on this very node, as a copy; unlike findValueObserver it does not look
    // at the ancestors.
    return valueObserver_ ? *valueObserver_ : AUImplementorValueObserver{};
}

AUImplementorValueProvider AUParameterNode::implementorValueProvider() const
{
    std::lock_guard lock(mutex_);
    return valueProvider_ ? *valueProvider_ : AUImplementorValueProvider{};
}

AUImplementorStringFromValueCallback AUParameterNode::implementorStringFromValueCallback() const
{
    std::lock_guard lock(mutex_);
    return stringFromValue_ ? *stringFromValue_ : AUImplementorStringFromValueCallback{};
}

// The returned pointer shares ownership, so the callback stays alive for the caller even if
// another thread replaces it meanwhile. The inner block ends the lock before the parent's lock is
// taken, so two node mutexes are never held together here.
AUParameterNode::Shared<AUImplementorValueObserver> AUParameterNode::findValueObserver() const
{
    {
        std::lock_guard lock(mutex_);
        if (valueObserver_) {
            return valueObserver_;
        }
    }
    auto up = parent();
    return up ? up->findValueObserver() : nullptr;
}

AUParameterNode::Shared<AUImplementorValueProvider> AUParameterNode::findValueProvider() const
{
    {
        std::lock_guard lock(mutex_);
        if (valueProvider_) {
            return valueProvider_;
        }
    }
    auto up = parent();
    return up ? up->findValueProvider() : nullptr;
}

AUParameterNode::Shared<AUImplementorStringFromValueCallback> AUParameterNode::findStringFromValueCallback() const
{
    {
        std::lock_guard lock(mutex_);
        if (stringFromValue_) {
            return stringFromValue_;
        }
    }
    auto up = parent();
    return up ? up->findStringFromValueCallback() : nullptr;
}

void AUParameterNode::notifyObservers(AUParameterAddress address, AUValue value,
                                      AUParameterObserverToken originator) const
{
    std::vector<AUParameterObserver> toCall;
    {
        std::lock_guard lock(mutex_);
        for (const auto &[token, observer] : observers_) {
            if (token != originator) {
                toCall.push_back(observer);
            }
        }
    }
    // Called outside the lock, so that an observer may add or remove observers.
    for (const auto &observer : toCall) {
        observer(address, value);
    }
    // The originator goes up too, since its observer may be registered on a group or the tree
    // rather than on the parameter.
    if (auto up = parent()) {
        up->notifyObservers(address, value, originator);
    }
}

AUParameter::AUParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue min,
                         AUValue max, AudioUnitParameterUnit unit, std::optional<std::string> unitName,
                         AudioUnitParameterOptions flags, std::vector<std::string> valueStrings,
                         std::vector<AUParameterAddress> dependentParameters)
    : AUParameterNode(std::move(identifier), std::move(name)), address_(address), minValue_(min),
      maxValue_(max), unit_(unit), unitName_(std::move(unitName)), flags_(flags),
      valueStrings_(std::move(valueStrings)), dependentParameters_(std::move(dependentParameters))
{
}

AUValue AUParameter::value()
{
    // The provider's answer is returned without being saved, so value_ keeps the last value set
    // and is used again once no provider is found.
    if (auto provider = findValueProvider()) {
        return (*provider)(*this);
    }
    return value_.load();
}

void AUParameter::store(AUValue value, std::optional<AUParameterObserverToken> originator)
{
    // Saved before anyone is told, so that an observer reading value() with no provider in place
    // does not get the previous value.
    value_.store(value);
    if (auto observer = findValueObserver()) {
        (*observer)(*this, value);
    }
    notifyObservers(address_, value, originator.value_or(0));
}

void AUParameter::setValue(AUValue value)
{
    store(value, std::nullopt);
}

void AUParameter::setValue(AUValue value, AUParameterObserverToken originator)
{
    store(value, originator);
}

std::string AUParameter::stringFromValue(std::optional<AUValue> value)
{
    // The optional is handed over unresolved, so the callback itself must deal with an absent
    // value.
    if (auto callback = findStringFromValueCallback()) {
        return (*callback)(*this, value);
    }
    const AUValue shown = value ? *value : this->value();
    // The fraction is dropped to get the index. With three strings, 2.7 shows the string at index
    // 2, while 3.0 and -0.5 fall through to the number; NaN does too, as it fails the first
    // comparison.
    if (!valueStrings_.empty() && shown >= 0.0f && std::floor(shown) < float(valueStrings_.size())) {
        return valueStrings_[size_t(shown)];
    }
    return Foundation::describe(double(shown));
}

AUParameterGroup::AUParameterGroup(std::string identifier, std::string name)
    : AUParameterNode(std::move(identifier), std::move(name))
{
}

// Needs a group already owned by a shared_ptr, because shared_from_this throws otherwise. That is
// why the linking is not done in the constructor.
void AUParameterGroup::adopt(std::vector<std::shared_ptr<AUParameterNode>> children)
{
    // Null children are dropped first, as the loops over children_ dereference entries unchecked.
    std::erase(children, nullptr);
    auto self = std::static_pointer_cast<AUParameterGroup>(shared_from_this());
    for (const auto &child : children) {
        child->parent_ = self;
    }
    children_ = std::move(children);
}

std::vector<std::shared_ptr<AUParameter>> AUParameterGroup::allParameters() const
{
    std::vector<std::shared_ptr<AUParameter>> found;
    for (const auto &child : children_) {
        // Keeps the order of the children: a, a group of b and c, then d gives a, b, c, d.
        if (auto parameter = std::dynamic_pointer_cast<AUParameter>(child)) {
            found.push_back(parameter);
        } else if (auto group = std::dynamic_pointer_cast<AUParameterGroup>(child)) {
            auto inner = group->allParameters();
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

std::shared_ptr<AUParameterNode> AUParameterGroup::valueForKey(const std::string &key) const
{
    for (const auto &child : children_) {
        // With duplicate identifiers the first child wins.
        if (child->identifier() == key) {
            return child;
        }
    }
    return nullptr;
}

std::shared_ptr<AUParameterNode> AUParameterGroup::valueForKeyPath(const std::string &keyPath) const
{
    // For "osc.pitch" the child "osc" is looked up here and "pitch" is left for the recursion.
    // Without a dot, substr takes the whole string and the child found is the answer.
    const auto dot = keyPath.find('.');
    auto first = valueForKey(keyPath.substr(0, dot));
    if (dot == std::string::npos || !first) {
        return first;
    }
    auto group = std::dynamic_pointer_cast<AUParameterGroup>(first);
    // A parameter in the middle of a path has no children to search, so the result is null.
    return group ? group->valueForKeyPath(keyPath.substr(dot + 1)) : nullptr;
}

AUParameterTree::AUParameterTree() : AUParameterGroup("", "") {}

namespace {
// Depth first, without building a list: lookups by address may come often.
std::shared_ptr<AUParameter> findByAddress(const AUParameterGroup &group, AUParameterAddress address)
{
    for (const auto &child : group.children()) {
        if (auto *parameter = dynamic_cast<AUParameter *>(child.get())) {
            if (parameter->address() == address) {
                // The dynamic_cast above has proved the type, so a static cast is enough to return
                // a pointer sharing ownership.
                return std::static_pointer_cast<AUParameter>(child);
            }
        } else if (auto *inner = dynamic_cast<AUParameterGroup *>(child.get())) {
            if (auto found = findByAddress(*inner, address)) {
                return found;
            }
        }
    }
    return nullptr;
}
} // namespace

std::shared_ptr<AUParameter> AUParameterTree::parameterWithAddress(AUParameterAddress address) const
{
    return findByAddress(*this, address);
}

std::shared_ptr<AUParameter> AUParameterTree::createParameter(
    std::string identifier, std::string name, AUParameterAddress address, AUValue min, AUValue max,
    AudioUnitParameterUnit unit, std::optional<std::string> unitName, AudioUnitParameterOptions flags,
    std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters)
{
    // Uses new because make_shared could not reach the private constructor, which is open to this
    // class as a friend.
    return std::shared_ptr<AUParameter>(
        new AUParameter(std::move(identifier), std::move(name), address, min, max, unit, std::move(unitName),
                        flags, std::move(valueStrings), std::move(dependentParameters)));
}

std::shared_ptr<AUParameterGroup>
AUParameterTree::createGroup(std::string identifier, std::string name,
                             std::vector<std::shared_ptr<AUParameterNode>> children)
{
    auto group =
        std::shared_ptr<AUParameterGroup>(new AUParameterGroup(std::move(identifier), std::move(name)));
    group->adopt(std::move(children));
    return group;
}

std::shared_ptr<AUParameterTree>
AUParameterTree::createTree(std::vector<std::shared_ptr<AUParameterNode>> children)
{
    auto tree = std::shared_ptr<AUParameterTree>(new AUParameterTree());
    tree->adopt(std::move(children));
    return tree;
}
