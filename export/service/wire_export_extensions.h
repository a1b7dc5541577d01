#pragma once

// Plugs the lines, rectangles and report controls of an export into the band
// (n_dwr_band::extensions()): the band library lies below the libraries that
// build them. The program's wiring calls this once at start-up; calling it
// again changes nothing. Until it has run, an export leaves lines, rectangles
// and report controls out.
void wire_export_extensions();
