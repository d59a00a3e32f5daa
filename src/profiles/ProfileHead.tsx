// The profile page's description and Person structured data in the document head.
import { useEffect } from 'react';
import { personJsonLd, type Profile } from './profile';

export function ProfileHead({ profile, pageUrl }: { profile: Profile; pageUrl: string }) {
  const data = JSON.stringify(personJsonLd(profile, pageUrl));
  const description = profile.bio.trim();
  useEffect(() => {
    const script = document.createElement('script');
    script.type = 'application/ld+json';
    script.dataset.profileJsonld = '';
    // A "</script>" inside a bio must not end the block.
    script.textContent = data.replace(/</g, '\\u003c');
    document.head.appendChild(script);
    const meta = document.createElement('meta');
    meta.name = 'description';
    meta.content = description;
    if (description) document.head.appendChild(meta);
    const canonical = document.createElement('link');
    canonical.rel = 'canonical';
    canonical.href = pageUrl;
    document.head.appendChild(canonical);
    return () => {
      script.remove();
      meta.remove();
      canonical.remove();
    };
  }, [data, description, pageUrl]);
  return null;
}
