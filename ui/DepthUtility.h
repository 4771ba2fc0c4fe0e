#pragma once

#include "engine/GameObject.h"

namespace engine {
class UIPanel;
class ParticleSystemRenderer;
class Canvas;
}  // namespace engine

// Gives an object tree fresh draw depths from a start value, keeping the order inside it, never 0.
class DepthUtility {
public:
    class IDepthContainer {
    public:
        virtual ~IDepthContainer() = default;
        virtual int GetDepth() const = 0;
        virtual void SetDepth(int value) = 0;
    };

    class PanelDepthContainer : public IDepthContainer {
    public:
        PanelDepthContainer(engine::UIPanel* panel, bool fixPanelsWithDefaultLayer)
            : panel_(panel), fix_(fixPanelsWithDefaultLayer) {}
        int GetDepth() const override;
        void SetDepth(int value) override { SetDepthToPanel(panel_, value); }
        // Automatic render queue, sorting order used; 0 becomes 1; depth and sorting order set; returned.
        static int SetDepthToPanel(engine::UIPanel* panel, int value);

    private:
        engine::UIPanel* panel_;
        bool fix_;
    };

    class ParticlesDepthContainer : public IDepthContainer {
    public:
        explicit ParticlesDepthContainer(engine::ParticleSystemRenderer* renderer) : renderer_(renderer) {}
        int GetDepth() const override;
        void SetDepth(int value) override;

    private:
        engine::ParticleSystemRenderer* renderer_;
    };

    class CanvasDepthContainer : public IDepthContainer {
    public:
        explicit CanvasDepthContainer(engine::Canvas* canvas) : canvas_(canvas) {}
        int GetDepth() const override;
        void SetDepth(int value) override;

    private:
        engine::Canvas* canvas_;
    };

    // Lays the tree's containers out from depth with the weight between neighbours; returns the depth
    // at which the next tree begins.
    static int SetDepth(engine::GameObject* tree, int depth, int weight, bool processCanvases,
                        bool fixPanelsWithDefaultLayer);
    static int SetDepth(engine::UIPanel* panel, int value);
};
