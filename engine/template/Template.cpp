/*
 * Turns template text into a tree of nodes and builds game objects from it, and can also write a
 * live object back into such a tree. Parse checks the shape of the tree but keeps component values
 * as raw JSON, which the reflect function registered for the kind interprets at instantiation.
 * Instantiate works in two passes: Builder first creates objects and components and queues their
 * values, then ApplyValues reads the queue, so a value can name an object that is created later.
 * Loaded templates are shared through a cache guarded by a mutex.
 */
#include "engine/template/Template.h"

#include <map>
#include <mutex>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/ResourceCache.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"

namespace engine {

using nlohmann::json;

void RegisterEngineComponents();  // EngineComponents.cpp

// ----- registry -----

namespace {
// The vector owns the kinds and both maps hold indexes into it. Indexes stay right when the vector
// grows, where pointers would not.
struct RegistryData {
    std::vector<ComponentRegistry::Kind> kinds;
    std::map<std::string, std::size_t, std::less<>> byName;
    std::map<std::type_index, std::size_t> byType;
};
RegistryData& Registry() {
    static RegistryData data;
    static bool engineKinds = false;
    if (!engineKinds) {
        // Set before the call, since Add comes back through Registry: with the flag still false,
        // registering would start itself over without end.
        engineKinds = true;
        RegisterEngineComponents();
    }
    return data;
}
}  // namespace

void ComponentRegistry::Add(Kind kind) {
    auto& r = Registry();
    auto found = r.byName.find(kind.name);
    if (found != r.byName.end()) {
        // A kind registered again (tests, reloads) replaces the earlier entry.
        r.byType.erase(r.kinds[found->second].type);
        // The slot is reused, so byName needs no change. The old type is erased first because it
        // may equal the new one, and the kind is moved last because its type is still read here.
        r.byType[kind.type] = found->second;
        r.kinds[found->second] = std::move(kind);
        return;
    }
    // The size before push_back is the index the new kind is about to get.
    r.byName[kind.name] = r.kinds.size();
    r.byType[kind.type] = r.kinds.size();
    r.kinds.push_back(std::move(kind));
}

// The pointer leads into the vector of kinds, so adding a new kind may invalidate it. Look it up
// again rather than keeping it across registrations.
const ComponentRegistry::Kind* ComponentRegistry::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &r.kinds[it->second];
}

const ComponentRegistry::Kind* ComponentRegistry::FindFor(const Component& component) {
    auto& r = Registry();
    // Matches the exact runtime type: a class derived from a registered kind is not found unless
    // it has an entry of its own.
    auto it = r.byType.find(std::type_index(typeid(component)));
    return it == r.byType.end() ? nullptr : &r.kinds[it->second];
}

// Runs the kind's whole reflect function in SetNumber mode, where values of other names ignore the
// call. False means that the component's type is not registered or that no number of this name was
// met.
bool ComponentRegistry::SetNumber(Component& component, std::string_view name, double value) {
    const Kind* kind = FindFor(component);
    if (!kind) return false;
    Fields fields(name, value);
    kind->reflect(component, fields);
    // Animations drive drawn values this way, past the components' setters.
    if (fields.found()) MarkDrawingChanged();
    return fields.found();
}

// ----- parsing -----

namespace {
// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
ResourceCache<TemplatePtr>& Cache() {
    static ResourceCache<TemplatePtr> cache;
    return cache;
}

struct Parser {
    std::string source;
    bool ok = true;
    void Error(const std::string& where, const std::string& message) {
        ok = false;
        Debug::LogError("Template '" + source + "', node '" + where + "': " + message);
    }

    bool ReadVector(const json& j, Vector3& out, const std::string& where, const char* key) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) {
            Error(where, std::string("'") + key + "' must be two or three numbers");
            return false;
        }
        // A missing third number becomes 1 for "scale" and 0 for "position", told apart by the
        // first letter of the key. Thus [2, 3] gives a scale of (2, 3, 1) but a position of (2, 3,
        // 0). The values go to out at the end, so a bad element leaves it unchanged.
        float f[3] = {0, 0, key[0] == 's' ? 1.0f : 0.0f};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                Error(where, std::string("'") + key + "' must be two or three numbers");
                return false;
            }
            f[i] = j[i].get<float>();
        }
        out = {f[0], f[1], f[2]};
        return true;
    }

    // Fills node from j and calls itself for the children. The depth is 0 at the root and grows by
    // one per level, which bounds the recursion: a node at depth 65 is reported and keeps its
    // defaults.
    void Node(const json& j, TemplateNode& node, const std::string& parentPath, int depth) {
        if (depth > 64) {
            Error(parentPath, "the tree is deeper than 64 levels");
            return;
        }
        if (!j.is_object()) {
            Error(parentPath, "a node must be a JSON object");
            return;
        }
        node.name = j.value("name", std::string());
        if (j.contains("name") && !j["name"].is_string()) Error(parentPath, "'name' must be a text");
        // Used for messages: a child Close under a root Menu is reported as "Menu/Close".
        std::string where = parentPath.empty() ? node.name : parentPath + "/" + node.name;
        for (auto& [key, value] : j.items()) {
            if (key == "name") continue;
            if (key == "layer") {
                if (value.is_number_integer()) {
                    node.layer = value.get<int>();
                } else if (value.is_string()) {
                    int layer = Layers::NameToLayer(value.get<std::string>());
                    if (layer < 0)
                        Error(where, "unknown layer '" + value.get<std::string>() + "'");
                    else
                        node.layer = layer;
                } else {
                    Error(where, "'layer' must be a layer name or number");
                }
            } else if (key == "active") {
                if (value.is_boolean())
                    node.active = value.get<bool>();
                else
                    Error(where, "'active' must be true or false");
            } else if (key == "position") {
                ReadVector(value, node.position, where, "position");
            } else if (key == "scale") {
                ReadVector(value, node.scale, where, "scale");
            } else if (key == "rotation") {
                if (value.is_number())
                    node.rotation = value.get<float>();
                else
                    Error(where, "'rotation' must be a number of degrees");
            } else if (key == "template") {
                if (value.is_string())
                    node.nested = value.get<std::string>();
                else
                    Error(where, "'template' must be a resource path");
            } else if (key == "components") {
                if (!value.is_array()) {
                    Error(where, "'components' must be an array");
                    continue;
                }
                for (auto& c : value) {
                    // AddComponents later reads "type" as a text without testing it, so an entry
                    // lacking one must not get past this point. The other values of the entry are
                    // not examined until they are applied.
                    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                        Error(where, "every component needs a \"type\"");
                        continue;
                    }
                    node.components.push_back(c);
                }
            } else if (key == "children") {
                if (!value.is_array()) {
                    Error(where, "'children' must be an array");
                    continue;
                }
                for (auto& child : value) {
                    TemplateNode n;
                    Node(child, n, where, depth + 1);
                    // A child that Node rejected is added as well, with default values.
                    node.children.push_back(std::move(n));
                }
            } else {
                Error(where, "unknown key '" + key + "'");
            }
        }
    }
};
}  // namespace

TemplatePtr Template::Parse(std::string_view text, std::string sourceName,
                            std::shared_ptr<const AssetSource> assets) {
    // The nesting test runs before the parser sees the text. Text that fails it becomes a
    // discarded value, just like invalid JSON when exceptions are turned off, so one check below
    // handles both.
    json j = JsonNestsTooDeep(text) ? json(nlohmann::json::value_t::discarded)
                                   : json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        Debug::LogError("Template '" + sourceName + "' is not valid JSON");
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->path = sourceName;
    t->assets = std::move(assets);
    Parser parser{sourceName};
    parser.Node(j, t->root, "", 0);
    // Problems inside a readable tree were reported; the tree is still usable with safe defaults.
    return t;
}

// The lock covers the lookup and the store but not the reading and parsing between them, so two
// threads asking for the same new path may both parse it. Failures are not stored, and the next
// call tries again.
TemplatePtr Template::Load(std::string_view path) {
    {
        std::lock_guard lock(CacheMutex());
        // The shared pointer is copied while the lock is held, so UnloadUnused cannot drop the
        // entry in between.
        if (TemplatePtr* found = Cache().Find(path)) return *found;
    }
    auto text = TextResources::Load(path);
    if (!text) {
        Debug::LogError("Template '" + std::string(path) + "' does not exist");
        return nullptr;
    }
    auto t = Parse(*text, std::string(path));
    if (t) {
        std::lock_guard lock(CacheMutex());
        Cache().Put(path, t);
    }
    return t;
}

void Template::ClearCache() {
    std::lock_guard lock(CacheMutex());
    Cache().Clear();
}

std::size_t Template::UnloadUnused() {
    std::lock_guard lock(CacheMutex());
    // A count of 1 means that the cache is the sole owner. The entry is taken by reference because
    // a copy would raise the count to 2 and nothing would ever be unloaded.
    return Cache().EraseIf([](const TemplatePtr& entry) { return entry.use_count() <= 1; });
}

namespace {
// Copies object and its subtree into node, passing root along unchanged so that references are
// written relative to the top of the copy. What came from a nested template is written out as
// ordinary nodes, since node.nested is not set here.
void WriteNode(const GameObject& object, const GameObject& root, TemplateNode& node) {
    node.name = object.name();
    node.layer = object.layer();
    node.active = object.activeSelf();
    node.position = object.localPosition();
    node.rotation = object.localRotationZ();
    node.scale = object.localScale();
    for (auto& c : object.components()) {
        if (c->IsDestroyed()) continue;
        const ComponentRegistry::Kind* kind = ComponentRegistry::FindFor(*c);
        if (!kind) {
            Debug::LogError("Copying '" + object.Path() + "': its component " + typeid(*c).name() +
                            " is not registered and is left out");
            continue;
        }
        json values = json::object();
        Fields fields(values, &root);
        kind->reflect(*c, fields);
        // Written after reflect, so the kind's name wins over a value that happens to be called
        // "type". AddComponents needs it to find the kind again.
        values["type"] = kind->name;
        node.components.push_back(std::move(values));
    }
    for (auto& child : object.children()) {
        if (child->IsDestroyed()) continue;
        TemplateNode n;
        WriteNode(*child, root, n);
        node.children.push_back(std::move(n));
    }
}
}  // namespace

// The object is both the start of the copy and the root for its references. The path is a label
// for messages, not a resource, and the result does not enter the cache.
TemplatePtr Template::FromObject(const GameObject& object) {
    auto t = std::make_shared<Template>();
    t->path = "copy of " + object.Path();
    WriteNode(object, object, t->root);
    return t;
}

// ----- instantiation -----

namespace {
// One component whose values are still to be applied. Apart from the component reference and the
// node path, it borrows what it points to, so the templates, the registry entry and refRoot must
// last until ApplyValues is done.
struct PendingValues {
    Ref<Component> component;
    const json* values;
    const ComponentRegistry::Kind* kind;
    GameObject* refRoot;
    const std::string* templatePath;
    std::string nodePath;
    const AssetSource* assets;
};

// A nested template: from the owner's own assets first, then from the resources.
TemplatePtr LoadNested(const Template& owner, const std::string& name) {
    if (owner.assets)
        if (auto found = owner.assets->FindAsset(typeid(Template), name))
            return std::static_pointer_cast<const Template>(found);
    return Template::Load(name);
}

struct Builder {
    std::vector<PendingValues> pending;
    std::vector<TemplatePtr> keepAlive;  // nested templates stay loaded while their values are read

    void Build(const TemplateNode& node, GameObject& object, const Template& owner, GameObject& refRoot,
               const std::string& nodePath, int nesting) {
        if (!node.nested.empty()) {
            // Counts templates inside templates, not levels of children. A template that contains
            // itself would otherwise recurse without end.
            if (nesting > 16) {
                Debug::LogError("Template '" + owner.path + "', node '" + nodePath +
                                "': templates nest more than 16 deep (a cycle?)");
                return;
            }
            TemplatePtr inner = LoadNested(owner, node.nested);
            if (!inner) {
                Debug::LogError("Template '" + owner.path + "', node '" + nodePath + "': the template '" +
                                node.nested + "' cannot be loaded");
            } else {
                keepAlive.push_back(inner);
                // The inner tree is built onto this same object, which also becomes the root for
                // the inner template's references. A path "Close" in it is therefore searched from
                // here and not from the outer root, so a template resolves its paths the same way
                // wherever it is nested.
                Build(inner->root, object, *inner, object, nodePath, nesting + 1);
                // An inactive inner root switches the object off, and nothing here switches it on
                // again, so both the node and the inner root have to be active.
                if (!inner->root.active) object.SetActive(false);
            }
            // The node places the nested tree and may rename it, add components and children.
            if (!node.name.empty()) object.SetName(node.name);
            // Replaces the placement that the inner root has just set, even where the node was
            // given none and holds defaults.
            object.SetLocalPosition(node.position);
            object.SetLocalRotationZ(node.rotation);
            object.SetLocalScale(node.scale);
        } else {
            object.SetName(node.name);
            object.SetLayer(node.layer);
            object.SetLocalPosition(node.position);
            object.SetLocalRotationZ(node.rotation);
            object.SetLocalScale(node.scale);
        }
        // For a nested template this comes after the inner build, so the inner components and
        // children precede the node's own. Here the references resolve from the outer refRoot
        // again.
        AddComponents(node, object, owner, refRoot, nodePath);
        AddChildren(node, object, owner, refRoot, nodePath, nesting);
    }

    void AddComponents(const TemplateNode& node, GameObject& object, const Template& owner,
                       GameObject& refRoot, const std::string& nodePath) {
        for (auto& values : node.components) {
            std::string type = values["type"].get<std::string>();
            const ComponentRegistry::Kind* kind = ComponentRegistry::Find(type);
            if (!kind) {
                Debug::LogError("Template '" + owner.path + "', node '" + nodePath +
                                "': unknown component kind '" + type + "'");
                continue;
            }
            Component* c = kind->make(object);
            // Values are queued rather than applied, because the paths in them may name objects
            // that do not exist yet. The queue keeps the order of creation.
            pending.push_back({c, &values, kind, &refRoot, &owner.path, nodePath, owner.assets.get()});
        }
    }

    void AddChildren(const TemplateNode& node, GameObject& object, const Template& owner, GameObject& refRoot,
                     const std::string& nodePath, int nesting) {
        for (auto& child : node.children) {
            GameObject* made = GameObject::Create(child.name, &object);
            // Done before Build, so components are added to an object that is already inactive.
            if (!child.active) made->SetActive(false);
            // The nesting count is passed on unchanged, as a child belongs to the same template.
            // The path grows by the child's name and serves for messages.
            Build(child, *made, owner, refRoot, nodePath + "/" + child.name, nesting);
        }
    }

    void ApplyValues() {
        for (auto& p : pending) {
            Component* c = p.component.Get();
            // The component may have been destroyed since it was queued, for example while earlier
            // values were applied.
            if (!c) continue;
            // Made anew for each component, so messages name the right template, node and kind. It
            // is declared before fields, which keeps a pointer to it.
            Fields::Context context;
            context.templatePath = *p.templatePath;
            context.root = p.refRoot;
            context.nodePath = p.nodePath;
            context.componentKind = p.kind->name;
            context.assets = p.assets;
            Fields fields(*p.values, context);
            p.kind->reflect(*c, fields);
            // Has to follow reflect, which is what marks names as known; before it, each value but
            // "type" would be reported.
            fields.CheckUnknown();
        }
    }
};
}  // namespace

// Build has to finish before ApplyValues, and activation comes last. The source must stay alive
// during the call, since the queued values point into it.
GameObject* Instantiate(const Template& source, GameObject* parent, Placement placement) {
    GameObject* root = GameObject::Create(source.root.name, parent);
    // Held inactive while it is built, so no creation step runs before the values are in place.
    root->SetActive(false);
    Builder builder;
    builder.Build(source.root, *root, source, *root, source.root.name, 0);
    builder.ApplyValues();
    // Runs after Build, which has set the template's own placement on the root. Without a parent,
    // Reset has no effect and that placement stays.
    if (placement == Placement::Reset && parent) {
        root->SetLocalPosition({});
        root->SetLocalRotationZ(0);
        root->SetLocalScale(Vector3::One());
    }
    // The root was forced inactive above, so its final state is worked out afresh. If it names a
    // nested template, that one's root counts too: true here and false there leaves the object
    // inactive.
    bool active = source.root.active;
    if (!source.root.nested.empty()) {
        if (auto inner = LoadNested(source, source.root.nested)) active = active && inner->root.active;
    }
    root->SetActive(active);
    return root;
}

// Accepts a null pointer, for example from a failed Load, and answers it with an error and a null
// result. A caller that chains the two calls has to check the returned object.
GameObject* Instantiate(const TemplatePtr& source, GameObject* parent, Placement placement) {
    if (!source) {
        Debug::LogError("Instantiate was given no template");
        return nullptr;
    }
    return Instantiate(*source, parent, placement);
}

}  // namespace engine
