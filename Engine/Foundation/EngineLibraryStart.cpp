// Start of the Engine library: what runs when the library is loaded.
