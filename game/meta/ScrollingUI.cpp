/*
 * Connects scene lists to CenterSnapScroller and registers them, their button operations and
 * SetupUIPlatform with the content system. The loaders fill the public fields, Awake builds the
 * scroller from them, and Update and the button methods pass their calls on to it. The fields must
 * therefore be loaded before Awake runs, since the scroller's options are taken there once.
 */
#include "game/meta/ScrollingUI.h"

#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/meta/SetupUIPlatform.h"

namespace tb {

// Without a panel no scroller is made, and the other methods then do nothing.
void ScrollingListUI::Awake() {
    Transform* panel = yearsScrollingPanel.get();
    if (!panel) return;
    std::vector<Transform*> elements;
    // The child order fixes the element numbers, so starElement and yearsSet are child positions
    // counted from 0. The children are gathered once; one added to the panel later does not join
    // the list.
    for (int i = 0; i < panel->childCount(); ++i) elements.push_back(panel->GetChild(i));
    CenterSnapScroller::Options options;
    options.axis = axis_;
    options.coefficient = coefficient;
    options.minCoefficient = minCoefficient;
    options.startIndex = starElement;
    scroller_ = std::make_unique<CenterSnapScroller>(*panel, elements, yearsCenter.get(), options);
    scroller_->Start();
}

// UI time: lists keep moving while the game is paused.
void ScrollingListUI::Update() {
    if (scroller_) scroller_->Update(Time::unscaledDeltaTime());
}

void ScrollingListUI::YearsScrollUp() {
    if (scroller_) scroller_->Next();
}

void ScrollingListUI::YearsScrollDown() {
    if (scroller_) scroller_->Previous();
}

void ScrollingVerticalUI::SetDate() {
    // yearsSet is read at the press, so a value changed after loading takes effect.
    if (CenterSnapScroller* s = scroller()) s->GoTo(yearsSet);
}

void ScrollingListUI::DescribeForReport(ReportFields& out) const {
    // A list without a scroller adds no entries to the report, which keeps it apart from a list
    // resting at element 0.
    if (!scroller_) return;
    out.Int("current", scroller_->CurrentIndex());
    out.Int("target", scroller_->TargetIndex());
    out.Bool("moving", scroller_->moving());
}

namespace {

// Reads the fields both list types share. It is a template so that each registration gets a loader
// for its own concrete type.
template <class T>
void LoadList(T& s, Fields& f) {
    f.ref("yearsScrollingPanel", s.yearsScrollingPanel);
    f.ref("yearsCenter", s.yearsCenter);
    f.get("coefficient", s.coefficient);
    f.get("minCoefficient", s.minCoefficient);
    f.get("starElement", s.starElement);
}

// Registers the two step buttons under the given type name. The operation receives the list it
// acts on, and a null one is ignored.
template <class T>
void ListOps(const std::string& type) {
    Operations::Register<T>(type, "YearsScrollUp", std::function<void(T*)>([](T* s) {
                                if (s) s->YearsScrollUp();
                            }));
    Operations::Register<T>(type, "YearsScrollDown", std::function<void(T*)>([](T* s) {
                                if (s) s->YearsScrollDown();
                            }));
}

}  // namespace

void RegisterScreenSetupContent() {
    // The flag makes later calls return at once, so no type or operation is registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<ScrollingHorizontalUI>("ScrollingHorizontalUI", LoadList<ScrollingHorizontalUI>);
    // Only the vertical list has yearsSet, so its loader runs the shared one and then adds that
    // field.
    ComponentRegistry::Register<ScrollingVerticalUI>("ScrollingVerticalUI", [](ScrollingVerticalUI& s, Fields& f) {
        LoadList(s, f);
        f.get("yearsSet", s.yearsSet);
    });
    ListOps<ScrollingHorizontalUI>("ScrollingHorizontalUI");
    ListOps<ScrollingVerticalUI>("ScrollingVerticalUI");
    Operations::Register<ScrollingVerticalUI>("ScrollingVerticalUI", "SetDate",
                                              std::function<void(ScrollingVerticalUI*)>([](ScrollingVerticalUI* s) {
                                                  if (s) s->SetDate();
                                              }));
    ComponentRegistry::Register<SetupUIPlatform>("SetupUIPlatform", [](SetupUIPlatform& s, Fields& f) {
        f.refs("uiListTopPos", s.uiListTopPos);
        f.refs("uiListDownPos", s.uiListDownPos);
        f.refs("buttonIngameFHD", s.buttonIngameFHD);
        f.refs("bottomIngameFHD_Plus", s.bottomIngameFHD_Plus);
        f.refs("crossAdsWinPanel", s.crossAdsWinPanel);
        f.ref("mapPos", s.mapPos);
        f.get("loweredBoardRise", s.loweredBoardRise);
    });
}

}  // namespace tb
