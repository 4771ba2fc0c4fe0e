/*
 * Answers figure lookups from the list of the provider that woke last, walking it in order so that
 * the first entry of a type wins.
 */
#include "ui/GameCharacterProvider.h"

#include "engine/template/Fields.h"

void GameCharacterProvider::Awake() {
    instance = this;
    gameObject().DontDestroyOnLoad();
}

void GameCharacterProvider::OnDestroy() {
    // A provider that woke later may already hold the slot; clearing it without this check would
    // lose the live one.
    if (instance.Get() == this) instance = nullptr;
}

engine::TemplatePtr GameCharacterProvider::GetCharacter(CharacterType type) {
    GameCharacterProvider* provider = instance.Get();
    if (!provider || provider->IsDestroyed()) return nullptr;
    for (const auto& reference : provider->characterTemplates)
        if (reference.CharType == type) return reference.CharacterTemplate;
    return nullptr;
}

void GameCharacterProvider::CharacterReference::Reflect(engine::Fields& f) {
    f.Enum("CharType", CharType, {"Unknown", "SmallRounded", "FullSize", "FullSize2"});
    f.Asset("CharacterTemplate", CharacterTemplate);
}

void GameCharacterProvider::Reflect(engine::Fields& f) {
    f.Records("characterTemplates", characterTemplates);
}
