#pragma once

#include <memory>
#include <vector>

namespace tvx {

struct DrawContext;
struct GraphicsState;

// One layer of the draw pass. The renderer draws its layers by rising order,
// the painter saved before each and restored after it; a layer only reads the
// state and draws nothing while its own fade is at or below
// Fade::shownThreshold. Each domain gives its layers (graphics/show/ShowLayers.cpp
// gathers them), so the renderer knows none of them.
class GraphicsLayer {
public:
    virtual ~GraphicsLayer() = default;
    // Lower orders lie underneath.
    virtual int order() const = 0;
    virtual void draw(DrawContext &dc, const GraphicsState &state) const = 0;
};

using GraphicsLayers = std::vector<std::shared_ptr<const GraphicsLayer>>;

// A layer that is one drawing function of the state.
class FunctionLayer final : public GraphicsLayer {
public:
    using Draw = void (*)(DrawContext &dc, const GraphicsState &state);
    FunctionLayer(int order, Draw draw) : order_(order), draw_(draw) {}
    int order() const override { return order_; }
    void draw(DrawContext &dc, const GraphicsState &state) const override { draw_(dc, state); }

private:
    int order_;
    Draw draw_;
};

inline std::shared_ptr<const GraphicsLayer> functionLayer(int order, FunctionLayer::Draw draw)
{
    return std::make_shared<const FunctionLayer>(order, draw);
}

} // namespace tvx
