/*
 * Defines the destructors of the security, employee, partner, product, warehouse and document
 * module interfaces outside their classes.
 */
#include "host/ModuleIntf.h"

namespace korvel {

ISecurityModule::~ISecurityModule() = default;
IEmployeeModule::~IEmployeeModule() = default;
IPartnerModule::~IPartnerModule() = default;
IProductModule::~IProductModule() = default;
IWarehouseModule::~IWarehouseModule() = default;
IDocumentModule::~IDocumentModule() = default;

} // namespace korvel
