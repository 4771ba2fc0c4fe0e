/*
 * Checks how JSON templates become live object trees: loading, resolving references, copying,
 * reporting mistakes and nesting. Template text is supplied through TextResources overrides, read
 * by Template::Load and turned into objects by Instantiate, with component kinds looked up in
 * ComponentRegistry. A kind must therefore be registered before a template that uses it is
 * instantiated. The small components defined here record what they see in Awake or receive as
 * messages, and the tests read those records back.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/Debug.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"

namespace engine::testing {
namespace {

// A controller whose creation step reads its references.
class ConfirmationView : public Component {
public:
    Ref<UIButton> closeButton;
    Ref<GameObject> panel;
    bool fullScreen = false;
    // Stays -1 when Awake finds no panel or no widget on it, so it can't be mistaken for the
    // template's depth of 7.
    int depthSeenAtAwake = -1;
    bool closeSeenAtAwake = false;
    enum class Kind { Small, Big } kind = Kind::Small;
    std::vector<int> numbers;
    // Shared by all instances, so it also counts the component on the inactive node; the fixture
    // sets it back to 0 for each test.
    static inline int awakes = 0;

    // Ties the keys of the JSON to the members. The enum's names stand in the order of its
    // enumerators, so "Big" gives Kind::Big; a change to one list needs the same change in the
    // other.
    void Reflect(Fields& f) {
        f.Ref("closeButton", closeButton);
        f.Ref("panel", panel);
        f.Value("fullScreen", fullScreen);
        f.Enum("kind", kind, {"Small", "Big"});
        f.Value("numbers", numbers);
    }

protected:
    // Keeps a snapshot of the references at creation time, since looking at them after Instantiate
    // would not show whether they were set before this ran. The null checks are needed: the
    // component on the Hidden node names no panel.
    void Awake() override {
        ++awakes;
        closeSeenAtAwake = static_cast<bool>(closeButton);
        if (GameObject* p = panel.Get())
            if (auto* w = p->GetComponent<UIWidget>()) depthSeenAtAwake = w->depth();
    }
};

class Templates : public UITest {
protected:
    Templates() {
        ComponentRegistry::Register<ConfirmationView>("ConfirmationView");
        ConfirmationView::awakes = 0;
        // Loaded templates outlive a single test, so the cache is emptied here and again in the
        // destructor; otherwise a later test could get a tree built from an earlier test's text.
        Template::ClearCache();
        // Reference paths start at the template's root, not at the node that holds them: the Close
        // button names itself as "Panel/Close". Panel has depth 7 so that the view's Awake has a
        // distinctive number to find.
        TextResources::SetOverride("Popups/Confirm", R"({
          "name": "Confirm", "layer": "UI", "position": [5, 6],
          "components": [ { "type": "ConfirmationView", "closeButton": "Panel/Close", "panel": "Panel",
                            "fullScreen": true, "kind": "Big", "numbers": [1, 2, 3] } ],
          "children": [
            { "name": "Panel", "components": [ { "type": "UISprite", "depth": 7, "width": 300, "height": 200 } ],
              "children": [ { "name": "Close", "position": [100, 60],
                              "components": [ { "type": "UISprite" }, { "type": "BoxCollider" },
                                              { "type": "UIButton", "tweenTarget": "Panel/Close" } ] } ] },
            { "name": "Hidden", "active": false, "components": [ { "type": "ConfirmationView" } ] } ] })");
    }
    ~Templates() override {
        TextResources::ClearOverrides();
        Template::ClearCache();
    }
};

TEST_F(Templates, ReferencesAreResolvedBeforeTheCreationSteps) {
    auto t = Template::Load("Popups/Confirm");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->layer(), Layers::UI);
    LogCapture log;
    // Placement::Reset puts the root at the origin in place of the template's [5, 6]; the Keep
    // case further down retains it.
    auto* view = InstantiateAs<ConfirmationView>(t, root, Placement::Reset);
    EXPECT_TRUE(log.Errors().empty()) << (log.Errors().empty() ? "" : log.Errors()[0]);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->closeSeenAtAwake);
    EXPECT_EQ(view->depthSeenAtAwake, 7);
    EXPECT_TRUE(view->fullScreen);
    EXPECT_EQ(view->kind, ConfirmationView::Kind::Big);
    EXPECT_EQ(view->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view->closeButton->gameObject().Path(), "UI Root/Confirm/Panel/Close");
    EXPECT_EQ(view->gameObject().localPosition(), Vector3{});
    EXPECT_EQ(view->gameObject().layer(), Layers::UI);
    // The inactive node's component is not created yet.
    EXPECT_EQ(ConfirmationView::awakes, 1);
    // Activation runs the waiting creation step at once, with no Frame between, so the count goes
    // from 1 to 2.
    view->gameObject().Find("Hidden")->SetActive(true);
    EXPECT_EQ(ConfirmationView::awakes, 2);
    // Its buttons work.
    int clicks = 0;
    EventDelegate::Add(view->closeButton->onClick, [&] { ++clicks; });
    // The tap is only queued as input; the following Frame delivers it to the button, so clicks is
    // checked after that.
    input().Tap(At(view->closeButton->gameObject().position()));
    Frame();
    EXPECT_EQ(clicks, 1);
    // Kept placement and the scene's root.
    GameObject* kept = Instantiate(t, root, Placement::Keep);
    EXPECT_EQ(kept->localPosition(), (Vector3{5, 6, 0}));
    GameObject* top = Instantiate(t);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(top->position(), (Vector3{5, 6, 0}));
}

TEST_F(Templates, ALiveTreeCanBeCopied) {
    auto* view = InstantiateAs<ConfirmationView>(Template::Load("Popups/Confirm"), root, Placement::Reset);
    // The template says true, so finding false in the copy shows that FromObject reads the live
    // component's values and not the loaded text.
    view->fullScreen = false;
    GameObject* copy = Instantiate(Template::FromObject(view->gameObject()), root);
    auto* copied = copy->GetComponent<ConfirmationView>();
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->fullScreen);
    // References inside the tree point into the copy.
    EXPECT_TRUE(copied->closeButton->gameObject().IsChildOf(*copy));
}

TEST_F(Templates, ProblemsAreReportedWithThePathAndTheNode) {
    // Each mistake here is of a different sort: an unknown key, an unknown kind, a misspelt value,
    // a wrong type, a bad choice and a dead reference. None of them stops the load or the creation
    // of the tree.
    TextResources::SetOverride("Popups/Broken", R"({
      "name": "Broken", "colour": 1,
      "components": [ { "type": "NoSuchKind" } ],
      "children": [ { "name": "Panel",
        "components": [ { "type": "UISprite", "depht": 3, "width": "wide", "pivot": "Middle" },
                        { "type": "ConfirmationView", "closeButton": "Nowhere", "panel": "" } ] } ] })");
    LogCapture log;
    auto t = Template::Load("Popups/Broken");
    ASSERT_TRUE(t);
    GameObject* made = Instantiate(t, root);
    ASSERT_TRUE(made);
    auto errors = log.Errors();
    // Both the template's path and the expected text must occur in the same message; finding them
    // in two separate errors does not count.
    auto has = [&](const std::string& text) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find("Popups/Broken") != std::string::npos && e.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("unknown key 'colour'"));
    EXPECT_TRUE(has("node 'Broken': unknown component kind 'NoSuchKind'"));
    EXPECT_TRUE(has("node 'Broken/Panel', component 'UISprite': unknown value 'depht'"));
    EXPECT_TRUE(has("value 'width' must be a whole number"));
    EXPECT_TRUE(has("no choice 'Middle'"));
    EXPECT_TRUE(has("'Nowhere', which does not exist"));
    // The values that could be read are in place, the rest keep their defaults.
    auto* view = made->Find("Panel")->GetComponent<ConfirmationView>();
    ASSERT_TRUE(view);
    // An empty path means the template's root, so panel is the Broken object and not the Panel
    // node that carries the component.
    EXPECT_EQ(view->panel.Get(), made);
    EXPECT_EQ(made->Find("Panel")->GetComponent<UISprite>()->width(), 100);

    log.Clear();
    TextResources::SetOverride("Popups/NotJson", "{ name: ");
    // Unreadable and absent templates both load as null, and Instantiate passes a null template on
    // as a null object, so callers can check the final result alone.
    EXPECT_EQ(Template::Load("Popups/NotJson"), nullptr);
    EXPECT_TRUE(log.ContainsError("Template 'Popups/NotJson' is not valid JSON"));
    EXPECT_EQ(Template::Load("Popups/Missing"), nullptr);
    EXPECT_TRUE(log.ContainsError("Template 'Popups/Missing' does not exist"));
    EXPECT_EQ(Instantiate(TemplatePtr{}, root), nullptr);
}

TEST_F(Templates, NestedTemplatesAndEditorCallbacks) {
    // Notes every OnCloseClick it is sent. A call without an argument is stored as "-", which
    // keeps it apart from one that carries text. The handler captures this, so it relies on the
    // component staying alive.
    struct Receiver : Component {
        std::vector<std::string> calls;
        void Awake() override {
            RegisterMessage("OnCloseClick", [this](const std::optional<std::string>& a) {
                calls.push_back(a.value_or("-"));
            });
        }
        void Reflect(Fields&) {}
    };
    ComponentRegistry::Register<Receiver>("Receiver");
    TextResources::SetOverride("Items/Button", R"({ "name": "Button",
      "components": [ { "type": "UISprite", "width": 50, "height": 50 }, { "type": "BoxCollider" },
                      { "type": "UIButton" } ] })");
    // The node takes its sprite, collider and button from Items/Button, while the name, position
    // and extra listener written here are applied on top; the listener joins the nested components
    // and does not replace them.
    TextResources::SetOverride("Popups/Outer", R"({ "name": "Outer", "components": [ { "type": "Receiver" } ],
      "children": [ { "template": "Items/Button", "name": "Ok", "position": [200, 0],
                      "components": [ { "type": "UIEventListener" } ] } ] })");
    GameObject* outer = Instantiate(Template::Load("Popups/Outer"), root);
    GameObject* ok = outer->Find("Ok");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->GetComponent<UIButton>());
    EXPECT_TRUE(ok->GetComponent<UIEventListener>());
    EXPECT_EQ(ok->localPosition(), (Vector3{200, 0, 0}));
    // A click list written in the template calls a named method on its target.
    TextResources::SetOverride("Popups/Wired", R"({ "name": "Wired", "components": [ { "type": "Receiver" } ],
      "children": [ { "name": "Close", "components": [ { "type": "UISprite" }, { "type": "BoxCollider" },
        { "type": "UIButton", "onClick": [ { "target": "", "method": "OnCloseClick", "argument": "x" } ] } ] } ] })");
    // The empty target again means the root, which is where the Receiver sits, so a click on the
    // child Close is recorded by its parent.
    GameObject* wired = Instantiate(Template::Load("Popups/Wired"), root);
    input().Tap(At(wired->Find("Close")->position()));
    Frame();
    EXPECT_EQ(wired->GetComponent<Receiver>()->calls, (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace engine::testing
