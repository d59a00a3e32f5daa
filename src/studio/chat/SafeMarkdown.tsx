// Markdown written by the agent or the server. Raw HTML is never rendered, pictures are
// not fetched from inside a message, and links go only to in-app paths or https.
import { memo } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { allowedUserLink } from '../../components/kit/safeUrl';

export const safeLink = (url: string): string => allowedUserLink(url) ?? '';

const components: Components = {
  a: ({ href, children }) => {
    const target = href ? allowedUserLink(href) : null;
    if (!target) return <span>{children}</span>;
    const external = !target.startsWith('/');
    return (
      <a href={target} className="underline" {...(external ? { target: '_blank', rel: 'noopener noreferrer' } : {})}>
        {children}
      </a>
    );
  },
};

export const SafeMarkdown = memo(function SafeMarkdown({ text, className }: { text: string; className?: string }) {
  return (
    <div className={className ?? 'prose-chat space-y-2 break-words text-sm leading-relaxed'}>
      <Markdown remarkPlugins={[remarkGfm]} skipHtml urlTransform={safeLink} disallowedElements={['img']} unwrapDisallowed components={components}>
        {text}
      </Markdown>
    </div>
  );
});
