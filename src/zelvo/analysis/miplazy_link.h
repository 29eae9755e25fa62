// Fills the lazy rows' table of the quality query.
#pragma once

void miplazy_register_links();
