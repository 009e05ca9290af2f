// The marks of a container switched on, in its description and its box name, and their rules.
#include "marking/marks.h"

#include "host/game.h"

namespace mendwell {

using host::Widen;

namespace {

// Taking a marker out can join the text around it into another marker, which goes too: each
// round leaves the text shorter, so the rounds end.
host::String WithoutMarkers(host::String text, FCharView suffix) {
  while (text.Find(kMarkerWide, /*ignore_case=*/true) >= 0) {
    text = text.Without(suffix, /*ignore_case=*/true).Without(kMarkerWide, /*ignore_case=*/true);
  }
  return text;
}

}  // namespace

bool CarriesMarker(FCharView description) {
  return host::Find(description, kMarkerWide, /*ignore_case=*/true) >= 0;
}

bool CarriesMarker(APrimalStructureItemContainer* container) {
  return CarriesMarker(host::View(host::DescriptiveName(container)));
}

host::String ShownName(APrimalStructureItemContainer* container) {
  host::String box =
      WithoutMarkers(host::String::CopyOf(host::BoxName(container)), Widen(kBoxNameSuffix));
  if (!box.View().empty()) return box;
  return WithoutMarkers(host::String::CopyOf(host::DescriptiveName(container)),
                        Widen(kDescriptionSuffix));
}

void PutMarks(APrimalStructureItemContainer* container, const host::String& description) {
  description.Appended(Widen(kDescriptionSuffix)).MoveInto(host::DescriptiveName(container));
  host::String box =
      host::String::CopyOf(host::BoxName(container)).FormattedInto(Widen(kBoxNameFormat));
  host::NetUpdateBoxName(container, *box.Ptr());
}

void TakeMarksOff(APrimalStructureItemContainer* container, const host::String& description) {
  WithoutMarkers(host::String::FromWide(description.View()), Widen(kDescriptionSuffix))
      .MoveInto(host::DescriptiveName(container));
  host::String box =
      WithoutMarkers(host::String::CopyOf(host::BoxName(container)), Widen(kBoxNameSuffix));
  host::NetUpdateBoxName(container, *box.Ptr());
}

}  // namespace mendwell
