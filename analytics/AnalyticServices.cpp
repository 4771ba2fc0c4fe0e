// The adapters behind the analytics facade. They read the player and the friends list, so they sit
// above the facade that the player and every other folder report through.
#include "analytics/Analytic.h"
#include "analytics/AppsflyerAnalytic.h"
#include "analytics/BugSnagAnalytic.h"
#include "analytics/DevToDevAnalytic.h"
#include "analytics/FacebookAnalytic.h"
#include "analytics/FirebaseAnalytic.h"

void Analytic::Create(engine::Component* host) {
    auto bugSnag = std::make_shared<::BugSnagAnalytic>();
    SetLists({std::make_shared<AppsflyerAnalytic>(), std::make_shared<FirebaseAnalytic>(host),
              std::make_shared<FacebookAnalytic>(), std::make_shared<DevToDevAnalytic>(), bugSnag},
             bugSnag, bugSnag);
}

void Analytic::SetServices(std::vector<std::shared_ptr<IBingoAnalytic>> services) {
    std::shared_ptr<::BugSnagAnalytic> bugSnag;
    for (const auto& service : services)
        if (auto cast = std::dynamic_pointer_cast<::BugSnagAnalytic>(service)) bugSnag = cast;
    std::shared_ptr<IBingoAnalytic> asService = bugSnag;
    SetLists(std::move(services), std::move(bugSnag), std::move(asService));
}
