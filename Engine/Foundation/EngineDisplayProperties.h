/*
 * Declares a plain value type: the getters return copies, the setters store what they are given,
 * and neither checks ranges nor notifies anyone. Because the members are values, a copied set is
 * independent, and a later change to one set does not reach the others. The usual path is
 * construction with defaults, then ReadProperty to load a stored set, setters for changes and
 * WriteProperty to keep them. Equality lets a caller find out whether anything differs between two
 * sets.
 */
#pragma once
// CEngineDisplayProperties: the colours and the label font with which drawable
// objects are drawn in the normal view, the diagram (report picture) and the
// macro map, and per measurement kind whether a picture is shown when an object
// is created. The application manager holds the process-wide set; every
// drawable takes its own copy when it is constructed.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"

#include <string>

namespace boost::serialization {
// Declared here so that the friend declaration below compiles without pulling Boost headers into
// every file that includes this one.
class access;
}

class ENGINE_API CEngineDisplayProperties
{
public:
    // Number of measurement kind groups with a ShowObjectImageOnCreated flag.
    static constexpr int kShowImageFlags = 19;

    // Leaves the object fully set to the defaults, so it can be used without reading an archive
    // first.
    CEngineDisplayProperties();
    // Memberwise copying is enough: the colours, numbers and flags are plain values, and the font
    // name string copies its own text.
    CEngineDisplayProperties(const CEngineDisplayProperties&) = default;
    CEngineDisplayProperties& operator=(const CEngineDisplayProperties&) = default;
    virtual ~CEngineDisplayProperties();

    // Puts all settings back to the built-in values, discarding earlier changes and anything
    // loaded.
    void DefaultProperty();

    // Returns int rather than bool: 1 for equal and 0 for different, with every field taking part.
    int operator==(const CEngineDisplayProperties& other) const;
    int operator!=(const CEngineDisplayProperties& other) const { return !(*this == other); }

    // The archive named name in the application-data folder. Both return 0 for a
    // null name. A write returns 0 when the file could not be written (the old
    // file stays); a failed read restores the defaults and returns 1.
    int WriteProperty(const wchar_t* name) const;
    // Since a failed read also returns 1, that result doesn't prove that stored settings were
    // found; it only means that the object holds a usable set.
    int ReadProperty(const wchar_t* name);

    // The colour setters take any value without clamping. A D3DCOLORVALUE holds four floats: red,
    // green, blue and alpha.
    void SetColorObjectLine(D3DCOLORVALUE c) { m_ColorObjectLine = c; }
    D3DCOLORVALUE GetColorObjectLine() const { return m_ColorObjectLine; }
    void SetColorObjectLineSelected(D3DCOLORVALUE c) { m_ColorObjectLineSelected = c; }
    D3DCOLORVALUE GetColorObjectLineSelected() const { return m_ColorObjectLineSelected; }
    void SetColorObjectLineMouseovered(D3DCOLORVALUE c) { m_ColorObjectLineMouseovered = c; }
    D3DCOLORVALUE GetColorObjectLineMouseovered() const { return m_ColorObjectLineMouseovered; }
    void SetColorObjectPoint(D3DCOLORVALUE c) { m_ColorObjectPoint = c; }
    D3DCOLORVALUE GetColorObjectPoint() const { return m_ColorObjectPoint; }
    void SetColorObjectPointGradientS(D3DCOLORVALUE c) { m_ColorObjectPointGradientS = c; }
    D3DCOLORVALUE GetColorObjectPointGradientS() const { return m_ColorObjectPointGradientS; }
    void SetColorObjectPointGradientE(D3DCOLORVALUE c) { m_ColorObjectPointGradientE = c; }
    D3DCOLORVALUE GetColorObjectPointGradientE() const { return m_ColorObjectPointGradientE; }
    void SetColorObjectPointMouseovered(D3DCOLORVALUE c) { m_ColorObjectPointMouseovered = c; }
    D3DCOLORVALUE GetColorObjectPointMouseovered() const { return m_ColorObjectPointMouseovered; }
    void SetColorObjectPointMouseoveredGradientS(D3DCOLORVALUE c) { m_ColorObjectPointMouseoveredGradientS = c; }
    D3DCOLORVALUE GetColorObjectPointMouseoveredGradientS() const { return m_ColorObjectPointMouseoveredGradientS; }
    void SetColorObjectPointMouseoveredGradientE(D3DCOLORVALUE c) { m_ColorObjectPointMouseoveredGradientE = c; }
    D3DCOLORVALUE GetColorObjectPointMouseoveredGradientE() const { return m_ColorObjectPointMouseoveredGradientE; }
    void SetColorObjectDIMBg(D3DCOLORVALUE c) { m_ColorObjectDIMBg = c; }
    D3DCOLORVALUE GetColorObjectDIMBg() const { return m_ColorObjectDIMBg; }
    void SetColorObjectDIMText(D3DCOLORVALUE c) { m_ColorObjectDIMText = c; }
    D3DCOLORVALUE GetColorObjectDIMText() const { return m_ColorObjectDIMText; }
    void SetColorObjectDIMLine(D3DCOLORVALUE c) { m_ColorObjectDIMLine = c; }
    D3DCOLORVALUE GetColorObjectDIMLine() const { return m_ColorObjectDIMLine; }

    // A null face is stored as an empty string, since building a std::wstring from a null pointer
    // is undefined.
    void SetDIMFontFace(const wchar_t* face) { m_DIMFontFace = face ? face : L""; }
    // Returns a copy, so the text stays valid after the face is changed or this object is
    // destroyed.
    std::wstring GetDIMFontFace() const { return m_DIMFontFace; }
    void SetDIMFontSize(float size) { m_DIMFontSize = size; }
    float GetDIMFontSize() const { return m_DIMFontSize; }
    // Weight, style and stretch are DirectWrite enums in memory and are converted to int only for
    // the stored record.
    void SetDIMFontWeight(DWRITE_FONT_WEIGHT weight) { m_DIMFontWeight = weight; }
    DWRITE_FONT_WEIGHT GetDIMFontWeight() const { return m_DIMFontWeight; }
    void SetDIMFontStyle(DWRITE_FONT_STYLE style) { m_DIMFontStyle = style; }
    DWRITE_FONT_STYLE GetDIMFontStyle() const { return m_DIMFontStyle; }
    void SetDIMFontStretch(DWRITE_FONT_STRETCH stretch) { m_DIMFontStretch = stretch; }
    DWRITE_FONT_STRETCH GetDIMFontStretch() const { return m_DIMFontStretch; }
    // Underline and strike are ints used as flags, both 0 by default; the value is kept exactly as
    // passed.
    void SetDIMFontUnderline(int underline) { m_DIMFontUnderline = underline; }
    int GetDIMFontUnderline() const { return m_DIMFontUnderline; }
    void SetDIMFontStrike(int strike) { m_DIMFontStrike = strike; }
    int GetDIMFontStrike() const { return m_DIMFontStrike; }

    // The flag of a measurement kind id; ids outside the table change nothing and read 0.
    void SetShowObjectImageOnCreated(int kindId, int value);
    // The id goes through the kind table first, so it must not be mistaken for an index into the
    // flag array.
    int GetShowObjectImageOnCreated(int kindId) const;

    // The diagram colours are separate from the object colours above: changing a line colour for
    // one view leaves the other as it was.
    void SetColorDiagramBackground(D3DCOLORVALUE c) { m_ColorDiagramBackground = c; }
    D3DCOLORVALUE GetColorDiagramBackground() const { return m_ColorDiagramBackground; }
    void SetColorDiagramObjectLine(D3DCOLORVALUE c) { m_ColorDiagramObjectLine = c; }
    D3DCOLORVALUE GetColorDiagramObjectLine() const { return m_ColorDiagramObjectLine; }
    void SetColorDiagramObjectHidden(D3DCOLORVALUE c) { m_ColorDiagramObjectHidden = c; }
    D3DCOLORVALUE GetColorDiagramObjectHidden() const { return m_ColorDiagramObjectHidden; }
    void SetColorDiagramObjectSelected(D3DCOLORVALUE c) { m_ColorDiagramObjectSelected = c; }
    D3DCOLORVALUE GetColorDiagramObjectSelected() const { return m_ColorDiagramObjectSelected; }
    void SetColorDiagramDIMLine(D3DCOLORVALUE c) { m_ColorDiagramDIMLine = c; }
    D3DCOLORVALUE GetColorDiagramDIMLine() const { return m_ColorDiagramDIMLine; }
    void SetColorDiagramDIMText(D3DCOLORVALUE c) { m_ColorDiagramDIMText = c; }
    D3DCOLORVALUE GetColorDiagramDIMText() const { return m_ColorDiagramDIMText; }
    void SetColorDiagramDIMBackground(D3DCOLORVALUE c) { m_ColorDiagramDIMBackground = c; }
    D3DCOLORVALUE GetColorDiagramDIMBackground() const { return m_ColorDiagramDIMBackground; }
    // The macro map has its own background and object colours too, with separate ones for deleted,
    // created and current objects.
    void SetColorMacromapBackground(D3DCOLORVALUE c) { m_ColorMacromapBackground = c; }
    D3DCOLORVALUE GetColorMacromapBackground() const { return m_ColorMacromapBackground; }
    void SetColorMacromapObject(D3DCOLORVALUE c) { m_ColorMacromapObject = c; }
    D3DCOLORVALUE GetColorMacromapObject() const { return m_ColorMacromapObject; }
    void SetColorMacromapObjectDeleted(D3DCOLORVALUE c) { m_ColorMacromapObjectDeleted = c; }
    D3DCOLORVALUE GetColorMacromapObjectDeleted() const { return m_ColorMacromapObjectDeleted; }
    void SetColorMacromapObjectCreated(D3DCOLORVALUE c) { m_ColorMacromapObjectCreated = c; }
    D3DCOLORVALUE GetColorMacromapObjectCreated() const { return m_ColorMacromapObjectCreated; }
    void SetColorMacromapObjectCurrent(D3DCOLORVALUE c) { m_ColorMacromapObjectCurrent = c; }
    D3DCOLORVALUE GetColorMacromapObjectCurrent() const { return m_ColorMacromapObjectCurrent; }

private:
    // Lets Boost reach the private serialize, so that it need not be part of the public interface.
    friend class boost::serialization::access;
    // Only declared here; the body is in the source file, so code elsewhere that serializes this
    // class directly needs an instantiation from there.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    // No field from here on has an initialiser; DefaultProperty must set each one. The order of
    // declaration is not the order of the stored record, which serialize alone decides.
    D3DCOLORVALUE m_ColorObjectLine;
    D3DCOLORVALUE m_ColorObjectLineSelected;
    D3DCOLORVALUE m_ColorObjectLineMouseovered;
    D3DCOLORVALUE m_ColorObjectPoint;
    // S and E are the two ends of the point gradient; by default S is white and E is a blue with
    // the same alpha.
    D3DCOLORVALUE m_ColorObjectPointGradientS;
    D3DCOLORVALUE m_ColorObjectPointGradientE;
    D3DCOLORVALUE m_ColorObjectPointMouseovered;
    D3DCOLORVALUE m_ColorObjectPointMouseoveredGradientS;
    D3DCOLORVALUE m_ColorObjectPointMouseoveredGradientE;
    D3DCOLORVALUE m_ColorObjectDIMBg;
    // Declared before the line colour but stored after it, so serialize can't be derived from this
    // list.
    D3DCOLORVALUE m_ColorObjectDIMText;
    D3DCOLORVALUE m_ColorObjectDIMLine;
    // Arial by default; it may be empty after a null face was set.
    std::wstring m_DIMFontFace;
    float m_DIMFontSize;
    // Cast from the stored int on loading without a range check, so it can hold a number outside
    // the named constants.
    DWRITE_FONT_WEIGHT m_DIMFontWeight;
    DWRITE_FONT_STYLE m_DIMFontStyle;
    DWRITE_FONT_STRETCH m_DIMFontStretch;
    int m_DIMFontUnderline;
    int m_DIMFontStrike;
    // Indexed by the group of a measurement kind, from 0 to 18, and all 1 by default. Entry 18
    // lives only in memory.
    int m_ShowObjectImageOnCreated[kShowImageFlags];
    // White by default, like the macro map background, with black object lines on it.
    D3DCOLORVALUE m_ColorDiagramBackground;
    D3DCOLORVALUE m_ColorDiagramObjectLine;
    D3DCOLORVALUE m_ColorDiagramObjectHidden;
    D3DCOLORVALUE m_ColorDiagramObjectSelected;
    D3DCOLORVALUE m_ColorDiagramDIMLine;
    D3DCOLORVALUE m_ColorDiagramDIMText;
    D3DCOLORVALUE m_ColorDiagramDIMBackground;
    D3DCOLORVALUE m_ColorMacromapBackground;
    D3DCOLORVALUE m_ColorMacromapObject;
    D3DCOLORVALUE m_ColorMacromapObjectDeleted;
    D3DCOLORVALUE m_ColorMacromapObjectCreated;
    // By default the same blue as the selected object in the other two views, so the three are
    // changed separately but start alike.
    D3DCOLORVALUE m_ColorMacromapObjectCurrent;
};
