#pragma once
// CEngineDrawObjectTextbox (kind 9): a filled box of any orientation with a
// text laid out inside it. Three points enter it (one side, then a point on
// the opposite side); completion asks for the text when there is none and
// turns them into the four corners p0, p1, p2 (next to p1) and p3 (next to
// p0). Dragging p1 resizes the box about its centre; dragging p2 turns and
// resizes it, keeping side p0-p1 at its length. The layout values are
// DirectWrite's codes: text alignment 0 leading, 1 trailing, 2 centre,
// 3 justified; paragraph alignment 0 top, 1 bottom, 2 centre; word
// wrapping 0 wrap, 1 none.

#include "Engine/Draw/EngineDrawObjectBase.h"

#include <string>

class ENGINE_API CEngineDrawObjectTextbox : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 9;

    CEngineDrawObjectTextbox();
    CEngineDrawObjectTextbox(const CEngineDrawObjectTextbox& other) = default;
    CEngineDrawObjectTextbox& operator=(const CEngineDrawObjectTextbox& other) = default;
    ~CEngineDrawObjectTextbox() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    // Status 1 also recomputes the centre.
    void SetStatus(int status) override;
    int IsValidMultiPoints() override;
    CKyRect GetBoundRect() override;
    // In point mode the handles p1 and p2 are hit; otherwise the box is hit by
    // a region that holds all its corners, whose centroid lies in the box, or
    // that crosses its outline.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // Index < 0 moves the box; 1 resizes it about its centre; 2 turns and
    // resizes it (refused when dragged nearer the centre than half of side
    // p0-p1); any other index does nothing.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    virtual void SetText(const std::wstring& text);
    virtual std::wstring GetText();
    virtual void SetTextAlignment(int alignment);
    virtual int GetTextAlignment();
    virtual void SetParagraphAlignment(int alignment);
    virtual int GetParagraphAlignment();
    virtual void SetWordWrapping(int wrapping);
    virtual int GetWordWrapping();

    CKyPoint3D GetCenter() const { return m_center; }
    // The four corners that three entered points give: p0, p1, the far corner
    // next to p1, the far corner next to p0.
    static CKyPoint3DArray BuildBox(const CKyPoint3D& p0, const CKyPoint3D& p1, const CKyPoint3D& p2);

private:
    void UpdateCenter();

    CKyPoint3D m_center;
    std::wstring m_text;
    int m_textAlignment = 2;
    int m_paragraphAlignment = 2;
    int m_wordWrapping = 0;
};
