/*
 * Binds the nib's name and location labels to the header's weak outlets by name.
 */
#include "Zorvik/Views/CompanySummaryView/CompanyLocationHeader.h"

#include "platform/ui/Label.h"

namespace zorvik {

CompanyLocationHeader::CompanyLocationHeader()
{
    declareOutlet("nameLabel", m_nameLabel);
    declareOutlet("locationLabel", m_locationLabel);
}

}
