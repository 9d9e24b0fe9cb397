/*
 * Gives each entity callback and writer hook an empty body, so a user of the layer overrides just
 * those it needs and entities it has no use for pass by silently. The reader destroys a record
 * once its callback returns, so an override must copy whatever it wants to keep.
 */
#include "Platform/Dxf/KyDxfInterface.h"

CKyDxfInterface::~CKyDxfInterface() = default;

void CKyDxfInterface::OnPoint(const CKyDxfPoint&) {}
void CKyDxfInterface::OnLine(const CKyDxfLine&) {}
void CKyDxfInterface::OnRay(const CKyDxfRay&) {}
void CKyDxfInterface::OnXline(const CKyDxfXline&) {}
void CKyDxfInterface::OnArc(const CKyDxfArc&) {}
void CKyDxfInterface::OnCircle(const CKyDxfCircle&) {}
void CKyDxfInterface::OnEllipse(const CKyDxfEllipse&) {}
void CKyDxfInterface::OnLwPolyline(const CKyDxfLwPolyline&) {}
void CKyDxfInterface::OnPolyline(const CKyDxfPolyline&) {}
void CKyDxfInterface::OnSolid(const CKyDxfSolid&) {}
void CKyDxfInterface::OnText(const CKyDxfText&) {}

void CKyDxfInterface::WriteViewports() {}
void CKyDxfInterface::WriteLineTypes() {}
void CKyDxfInterface::WriteLayers() {}
void CKyDxfInterface::WriteTextStyles() {}
void CKyDxfInterface::WriteDimStyles() {}
void CKyDxfInterface::WriteBlockRecords() {}
void CKyDxfInterface::WriteBlocks() {}
void CKyDxfInterface::WriteEntities() {}
