/*
 * Walks every renderer below an object and replaces each material's shader with the one found
 * under the same name, keeping the old shader when none is found.
 */
#include "core/RendererUtility.h"

#include "engine/GameObject.h"
#include "engine/ui/Texture.h"

void RendererUtility::RefreshMaterials(engine::GameObject& root) {
    for (engine::Renderer* renderer : root.GetComponentsInChildren<engine::Renderer>(true))
        for (const auto& material : renderer->sharedMaterials) {
            if (!material || !material->shader) continue;
            if (auto shader = engine::Shader::Find(material->shader->name)) material->shader = shader;
        }
}
