/*
 * Animates text in three ways. SingleLetter shifts one letter around its starting place,
 * ScrollableText reveals a label letter by letter, and BillboardText just passes text to its
 * label. ScrollableText keeps the full text in the label and moves only the visible-character
 * limit; OnFrame or SkipText brings textIndex up to length_, and Finish then tells the listeners.
 */
#include "hud/text/AnimatedText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Noise.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

namespace korvex {

engine::Label* SingleLetter::textMesh() const {
    return GetComponent<engine::Label>();
}

void SingleLetter::OnStart() {
    if (auto* box = GetComponent<engine::RectNode>())
        originalPosition = engine::Vec3(box->anchoredPosition, 0);
    else
        originalPosition = transform().position();
}

void SingleLetter::OnFrame() {
    if (engine::Label* label = textMesh()) label->color = color;
    transform().SetLocalScale(engine::Vec3(size, size, 1));
    if (!wobble && !wave) return;
    // Each offset starts from the stored position, not the current one, so the motion never
    // drifts.
    const engine::Vec3 o = originalPosition;
    // Zero counts as 1, since x is divided by k. With a scale of 40 the wave swings 0.2 * 40 = 8
    // units either way.
    const float k = motionScale != 0 ? motionScale : 1;
    const float x0 = o.x / k;
    const float t = engine::Time::GameTime();
    engine::Vec2 shift;
    if (wobble) {
        float p = engine::PerlinNoise(5 * t, 10 * x0);
        float q = engine::PerlinNoise(10 * x0, 5 * t);
        shift = {(2 * p - 1) * 0.2f, (2 * q - 1) * 0.2f};
    } else {
        shift = {0, 0.2f * std::sin(3 * x0 + 5 * t)};
    }
    const engine::Vec3 moved(o.x + shift.x * k, o.y + shift.y * k, o.z);
    if (auto* box = GetComponent<engine::RectNode>())
        box->anchoredPosition = moved.xy();
    else
        transform().SetPosition(moved);
}

void ScrollableText::OnCreate() {
    textMesh_ = GetComponent<engine::Label>();
    SetText(textMesh_ ? textMesh_->text : std::string());
}

void ScrollableText::SetText(std::string text) {
    originalText = std::move(text);
    // Tags are stripped before counting, because textIndex counts visible characters only.
    length_ = static_cast<int>(engine::utf8::Length(engine::StripRichText(originalText)));
    if (textMesh_) textMesh_->text = originalText;
    ResetText();
}

int ScrollableText::TextLength() const {
    return length_;
}

void ScrollableText::ResetText() {
    // Cleared too, or a reused label never reports its next text as finished.
    textFinished = false;
    timer = 0;
    textIndex = 0;
    Show();
}

void ScrollableText::OnFrame() {
    timer += engine::Time::RealDelta();
    // Each step shows one letter at least; a zero interval shows the whole text at once.
    if (timeInterval <= 0) {
        timer = 0;
        textIndex = length_;
    }
    // A long frame reveals several letters: at an interval of 0.1, a timer of 0.25 shows two and
    // carries about 0.05 over.
    while (timeInterval > 0 && timer > timeInterval) {
        timer -= timeInterval;
        textIndex = std::min(textIndex + 1, length_);
        if (textIndex >= length_) {
            timer = 0;
            break;
        }
    }
    // The flag limits the finish callbacks to one round per text; an empty text finishes on its
    // first frame.
    if (textIndex >= length_ && !textFinished) Finish();
    Show();
}

void ScrollableText::SkipText() {
    // The first skip completes the text, and a skip on a complete text asks for the next one.
    if (textIndex < length_) {
        textIndex = length_;
        Show();
        Finish();
    } else {
        for (auto& action : onNextText) action();
    }
}

void ScrollableText::Finish() {
    textFinished = true;
    for (auto& action : onFinishText) action();
}

void ScrollableText::Show() {
    if (textMesh_) textMesh_->maxVisibleCharacters = textIndex;
}

void BillboardText::OnCreate() {
    textMesh_ = GetComponent<engine::Label>();
}

void BillboardText::SetText(const std::string& text) {
    if (textMesh_) textMesh_->text = text;
}

}  // namespace korvex
