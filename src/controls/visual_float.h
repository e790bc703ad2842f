// The label that shows a computed float with as many decimals as its
// magnitude (or a fixed count) calls for; no value shows UndefinedText.
#pragma once

#include <QLabel>
#include <string>

class VisualFloat : public QLabel {
public:
    explicit VisualFloat(QWidget* parent = nullptr);

    float Value = 0;
    float RelativeResolution = 0;
    // 0 or more: the smallest magnitude used; below 0: -Resolution decimals.
    float Resolution = 0;
    std::string UndefinedText;

    // Always rebuilds the caption, also for an equal value.
    void SetValue(float v);
    void Clear();
};
