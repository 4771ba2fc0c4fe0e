/*
 * Binds the progress block's anchor, bars, queue and three timing values to template fields by
 * name; RegisterQuestComponents registers the type along with the other quest screens.
 */
#include "lobby/QuestProgressInfoView.h"

#include "content/LoadersQueues.h"
#include "engine/template/Fields.h"
#include "lobby/QuestScreens.h"

void QuestProgressInfoView::Reflect(engine::Fields& f) {
    f.Ref("iconAnchor", iconAnchor);
    f.Ref("loading", loading);
    f.Refs("questProgressBlocks", questProgressBlocks);
    f.Ref("loadersQueue", loadersQueue);
    f.Value("fullFillDurationSeconds", fullFillDurationSeconds);
    f.Value("updateDelaySeconds", updateDelaySeconds);
    f.Value("playFillTickSoundEverySeconds", playFillTickSoundEverySeconds);
}
