/*
 * Defines the identity texts; name and version are literals in two places and must change
 * together.
 */
#include "foundation/program_identity.h"

#ifndef VUMA_HOME_PAGE
#define VUMA_HOME_PAGE "https://quabe.example/vuma"
#endif

const char* const ProductName = "Vuma!";
const char* const VersionText = "v1.11.1";
const char* const SoftwareIdentification = "Vuma! v1.11.1, " VUMA_HOME_PAGE;
const char* const ProgramVersionText = SoftwareIdentification;
