#pragma once

#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/Template.h"

namespace engine {
class Fields;
}

// The templates of the game's character figure by type, so that popups ask for a figure instead of
// carrying their own copy. Its object survives scene changes.
class GameCharacterProvider : public engine::Component {
public:
    enum class CharacterType : std::int32_t { Unknown = 0, SmallRounded = 1, FullSize = 2, FullSize2 = 3 };

    struct CharacterReference {
        CharacterType CharType = CharacterType::Unknown;
        engine::TemplatePtr CharacterTemplate;
        void Reflect(engine::Fields& f);
    };

    std::vector<CharacterReference> characterTemplates;

    // The provider in use, or none.
    static GameCharacterProvider* Instance() { return instance.Get(); }
    // The template of the first reference of the type; none without a provider or such a reference.
    static engine::TemplatePtr GetCharacter(CharacterType type);

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<GameCharacterProvider> instance;
};
