#pragma once

namespace kit {

class Canvas;
class Layer;

// The picture of a video layer (a player layer's frame, a capture preview's camera picture),
// placed in the layer's bounds by its gravity and turned as the track asks, cut at the bounds.
// Draws nothing for other layers or before the first picture.
void drawVideoLayer(const Layer& layer, Canvas& canvas);

}  // namespace kit
