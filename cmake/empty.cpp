// Placeholder so a subsystem folder without sources still builds a library.
