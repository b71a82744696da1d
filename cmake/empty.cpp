// Placeholder translation unit for areas that have no sources yet.
