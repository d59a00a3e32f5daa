// Content hashes as the sync server computes them: SHA-256 of the file's bytes, in hex.
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function contentHash(content: string, encoding: 'utf-8' | 'base64'): Promise<string> {
  try {
    const bytes = encoding === 'base64' ? decodeBase64(content) : new TextEncoder().encode(content);
    const digest = await crypto.subtle.digest('SHA-256', bytes as BufferSource);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  } catch {
    return '';
  }
}
