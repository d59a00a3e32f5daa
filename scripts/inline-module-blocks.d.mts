export const ROOT: string;
export function markedBlocks(text: string, marker: string): string[];
export function inlineModuleBlocks(html: string, read?: (file: string) => string): string;
