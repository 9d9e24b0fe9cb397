/*
 * Defines the entity base's destructor out of line, anchoring its vtable.
 */
#include "Platform/Dxf/KyDxfEntities.h"

CKyDxfEntity::~CKyDxfEntity() = default;
