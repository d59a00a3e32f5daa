export function computeVersions(dir?: string): Record<string, Record<string, string>>;
